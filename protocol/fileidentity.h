#pragma once

#include <QString>

namespace tmx9 {

// What a path names, so that two paths can be told to lead to one file however they are spelt:
// symbolic links, "a//b", hard links, bind mounts, /proc/self/fd/N.
struct FileIdentity
{
    enum class Kind {
        Missing, // still to be made
        Regular,
        Device, // a character device: a port, or /dev/null
        Other,  // a folder, a pipe, a socket
    };
    Kind kind = Kind::Missing;
    QString key; // equal keys: one file, or one port

    bool exists() const { return kind != Kind::Missing; }
};

// What `path` leads to, links followed: an existing file by its device and inode; a character
// device by the device it opens, so that two nodes of one terminal are one port; a path still to
// be made by its folder's identity and its name. On Windows, which has no inodes, by its
// case-folded canonical path, and a device name (COM3, NUL) in any folder as that device.
FileIdentity fileIdentity(const QString &path);

// Where the path itself stands, the last link not followed: its folder's identity and its name.
// Two paths with one entry are one name in one folder, which replacing either takes away.
QString entryIdentity(const QString &path);

// Where what the path leads to stands: the entry of its canonical path, or of the path itself
// when nothing is there yet.
QString targetEntryIdentity(const QString &path);

} // namespace tmx9
