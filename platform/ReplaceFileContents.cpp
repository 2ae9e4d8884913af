#include "platform/ReplaceFileContents.h"

#include "platform/Exceptions.h"
#include "platform/PendingTemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

namespace {

// Writes every byte to a descriptor; false with errno set when it takes no more.
bool WriteAll(int descriptor, const uint8_t* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t step = write(descriptor, data + written, size - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            if (step == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        written += static_cast<size_t>(step);
    }
    return true;
}

// A new file beside the one to replace ("name.XXXXXX": the same folder, so that renaming it over
// the file is atomic), with the permissions the file has, or a new file would get. It is removed
// unless it takes the file's place, also when a signal ends the program meanwhile.
class TTemporaryBeside {
public:
    explicit TTemporaryBeside(const std::string& fileName)
    {
        static constexpr int kAttempts = 100;
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < kAttempts && descriptor_ < 0; ++attempt) {
            std::string name = fileName + ".";
            for (int i = 0; i < 6; ++i) {
                name += kLetters[letter(random)];
            }
            // Registered before it exists: a signal right after creating it still removes it.
            pending_ = std::make_unique<TPendingTemporaryFile>(name);
            // 0666 less the umask, as for any new file of the user's.
            descriptor_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor_ < 0) {
                const int reason = errno;
                pending_->Kept();  // nothing was made
                pending_.reset();
                if (reason != EEXIST) {
                    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(reason));
                }
            }
        }
        if (descriptor_ < 0) {
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(EEXIST));
        }
        struct stat existing {};
        if (stat(fileName.c_str(), &existing) == 0) {
            fchmod(descriptor_, existing.st_mode & 07777);
        }
    }
    ~TTemporaryBeside()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }
    TTemporaryBeside(const TTemporaryBeside&) = delete;
    TTemporaryBeside& operator=(const TTemporaryBeside&) = delete;

    int Descriptor() const { return descriptor_; }

    void TakePlaceOf(const std::string& fileName)
    {
        const int closed = close(descriptor_);
        descriptor_ = -1;
        if (closed != 0 || rename(pending_->Path().c_str(), fileName.c_str()) != 0) {
            throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
        }
        pending_->Kept();
    }

private:
    int descriptor_ = -1;
    std::unique_ptr<TPendingTemporaryFile> pending_;
};

void WriteIntoDevice(const std::string& fileName, const uint8_t* data, size_t size)
{
    const int descriptor = open(fileName.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    }
    const bool written = WriteAll(descriptor, data, size);
    const int reason = errno;
    close(descriptor);
    if (!written) {
        throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(reason));
    }
}

// A symbolic link is followed: its file gets the new contents and the link stays a link (renaming
// over the link itself would replace it with a file and leave its target as it was).
std::string FileBehindLinks(const std::string& fileName)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(fileName, error))) {
        return fileName;
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(fileName, error);
    return error ? fileName : target.string();
}

}  // namespace

bool IsDeviceOrPipe(const std::string& fileName)
{
    // Renaming a temporary file over /dev/stdout or a named pipe a script reads from would replace
    // the device instead of writing to it.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

void ReplaceFileContents(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string fileName = FileBehindLinks(name);
    if (IsDeviceOrPipe(fileName)) {
        WriteIntoDevice(fileName, data, size);
        return;
    }
    std::error_code error;
    if (std::filesystem::is_directory(fileName, error)) {
        throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(EISDIR));
    }
    TTemporaryBeside temporary(fileName);
    if (!WriteAll(temporary.Descriptor(), data, size) || fsync(temporary.Descriptor()) != 0) {
        throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(errno));
    }
    temporary.TakePlaceOf(fileName);
}

// Either a temporary file beside the file, or the device or pipe itself.
class TFileContentsReplacement::TTarget {
public:
    explicit TTarget(const std::string& fileName) : fileName_(FileBehindLinks(fileName))
    {
        if (IsDeviceOrPipe(fileName_)) {
            device_ = open(fileName_.c_str(), O_WRONLY | O_CLOEXEC);
            if (device_ < 0) {
                throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
            }
            return;
        }
        std::error_code error;
        if (std::filesystem::is_directory(fileName_, error)) {
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(EISDIR));
        }
        temporary_ = std::make_unique<TTemporaryBeside>(fileName_);
    }
    ~TTarget()
    {
        if (device_ >= 0) {
            close(device_);
        }
    }
    TTarget(const TTarget&) = delete;
    TTarget& operator=(const TTarget&) = delete;

    int Descriptor() const { return temporary_ ? temporary_->Descriptor() : device_; }

    // false with errno set when the bytes could not be made to last.
    bool Finish()
    {
        if (temporary_) {
            if (fsync(temporary_->Descriptor()) != 0) {
                return false;
            }
            temporary_->TakePlaceOf(fileName_);
            return true;
        }
        const int closed = close(device_);
        device_ = -1;
        return closed == 0;
    }

private:
    std::string fileName_;
    std::unique_ptr<TTemporaryBeside> temporary_;
    int device_ = -1;
};

TFileContentsReplacement::TFileContentsReplacement(const std::string& fileName)
    : name_(fileName), target_(std::make_unique<TTarget>(fileName))
{
}

TFileContentsReplacement::~TFileContentsReplacement() = default;

void TFileContentsReplacement::Write(const uint8_t* data, size_t size)
{
    if (!WriteAll(target_->Descriptor(), data, size)) {
        throw EWriteError("Cannot write file \"" + name_ + "\". " + std::strerror(errno));
    }
}

void TFileContentsReplacement::Commit()
{
    if (!target_->Finish()) {
        throw EWriteError("Cannot write file \"" + name_ + "\". " + std::strerror(errno));
    }
}
