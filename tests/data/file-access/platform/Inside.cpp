// The platform layer holds the rule: its own calls are not listed.
void inside(const char* path) {
    QFile::copy(path, path);
    ::open(path, O_RDONLY);
}
