/*
 * Builds zip archives in memory with libarchive from lists of entries, and lists a bundle whose
 * one file is a runnable program with a marker after it. make writes each entry through one writer
 * into a fixed buffer, then cuts the buffer to the bytes written. bundle only builds the entry
 * list, which a test passes to make.
 */
#include "ZipFixture.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>


namespace ZipFixture {

QByteArray program()
{
    QFile file(QStringLiteral("/bin/true"));
    // An empty array when /bin/true cannot be opened; bundle's program is then the marker alone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray make(const QList<Entry>& entries)
{
    // The whole archive must fit in this fixed 8 MiB buffer, which the writer cannot grow.
    QByteArray bytes(8 * 1024 * 1024, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // libarchive keeps `used` at the count of bytes written so far; the truncate at the end
    // depends on it.
    archive_write_open_memory(writer, bytes.data(), bytes.size(), &used);
    for (const Entry& item : entries) {
        archive_entry* entry = archive_entry_new();
        // A non-empty rawPath is stored byte for byte, so a test can store names that are not
        // UTF-8.
        const QByteArray path = item.rawPath.isEmpty() ? item.path.toUtf8() : item.rawPath;
        archive_entry_set_pathname(entry, path.constData());
        switch (item.type) {
        case Entry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, item.perm);
            archive_entry_set_size(entry, item.content.size());
            break;
        case Entry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, item.perm);
            break;
        case Entry::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            // Links always get mode 0777, whatever perm holds, and their target comes from
            // content.
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.content.constData());
            break;
        }
        archive_write_header(writer, entry);
        // Only regular files have a body after the header; folders and links are header-only.
        if (item.type == Entry::File)
            archive_write_data(writer, item.content.constData(), item.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    bytes.truncate(static_cast<qsizetype>(used));
    return bytes;
}

QList<Entry> bundle(const QString& bundleName, const QByteArray& marker)
{
    return {
        {Entry::Folder, bundleName + QStringLiteral("/"), {}},
        {Entry::Folder, bundleName + QStringLiteral("/bin/"), {}},
        {Entry::File, bundleName + QStringLiteral("/bin/nimbrel"), program() + marker},
    };
}

} // namespace ZipFixture
