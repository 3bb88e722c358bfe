/*
 * Swaps a file name's extension, ignoring dots in folder names: "a.b/c" gains one instead.
 */
#include "conversion/DerivedFiles.h"

#include <algorithm>

QString WithExtension(const QString& FileName, const QString& Ext) {
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const qsizetype dot = FileName.lastIndexOf(u'.');
    return (dot > slash ? FileName.left(dot) : FileName) + Ext;
}
