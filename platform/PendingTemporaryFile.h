#pragma once

#include <string>

// A temporary file being written that is to take another file's place. Until it does (Kept), it
// is removed when the object goes, and also when the program is ended by a signal meanwhile
// (Ctrl+C, SIGTERM, SIGHUP, or SIGXFSZ from a file size limit): an interrupted save leaves
// neither a damaged file nor a stray temporary one. While any is pending, handlers for those
// signals remove the pending files and then end the program as the signal would have; signals
// the program ignores stay ignored.
class TPendingTemporaryFile {
public:
    explicit TPendingTemporaryFile(std::string path);
    ~TPendingTemporaryFile();
    TPendingTemporaryFile(const TPendingTemporaryFile&) = delete;
    TPendingTemporaryFile& operator=(const TPendingTemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    // The file has taken its place under its final name: there is nothing left to remove.
    void Kept();

private:
    std::string path_;
    int slot_ = -1;  // its place among the files the signal handlers remove, -1 for none
};
