// The platform layer is checked too: a call by name there is listed unless the platform's own
// list of allowed sites has an entry for that line.
void inside(const char* path) {
    QFile::copy(path, path); // caught: QFile::copy, ::rename, ::link or ::resize by name
    ::open(path, O_RDONLY); // caught: ::open
    std::ofstream out(path); // caught: std::fstream
    ::chmod(path, 0600); // caught: a mode set by name
}
