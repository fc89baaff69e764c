#pragma once
// The write test of a folder: make a file of our own in it and remove it
// again. The file is one no one else can name or hold, so any number of
// tests may run on one folder at once, and nothing that was in the folder
// before is read, replaced or removed. No link is followed at the file's
// name.

namespace vm::WriteProbe {

// An unnamed file in the folder open as DirFd (O_TMPFILE): it never shows
// in a listing and goes when it is closed. False also when the file system
// has no unnamed files.
bool WriteUnnamedFile(int DirFd);
// A file under a name no other test uses, made with O_EXCL, then removed
// by that name when the name still holds the file made.
bool WriteNamedFile(int DirFd);

} // namespace vm::WriteProbe
