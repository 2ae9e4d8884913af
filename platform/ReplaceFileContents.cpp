#include "platform/ReplaceFileContents.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace {

std::string CannotWrite(const std::string& fileName, const QFileDevice& file)
{
    return "Cannot write file \"" + fileName + "\". " + file.errorString().toStdString();
}

// Writes every byte; false when the device takes no more.
bool WriteAll(QFileDevice& file, const uint8_t* data, size_t size)
{
    size_t written = 0;
    while (written < size) {
        const qint64 step =
            file.write(reinterpret_cast<const char*>(data) + written, static_cast<qint64>(size - written));
        if (step <= 0) {
            return false;
        }
        written += static_cast<size_t>(step);
    }
    return file.flush();
}

void WriteIntoDevice(const std::string& fileName, const uint8_t* data, size_t size)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.errorString().toStdString());
    }
    if (!WriteAll(file, data, size)) {
        throw EWriteError(CannotWrite(fileName, file));
    }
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

void ReplaceFileContents(const std::string& fileName, const uint8_t* data, size_t size)
{
    if (IsDeviceOrPipe(fileName)) {
        WriteIntoDevice(fileName, data, size);
        return;
    }
    QSaveFile file(QString::fromStdString(fileName));
    // Writing in place would bring back the very risk this avoids.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.errorString().toStdString());
    }
    if (!WriteAll(file, data, size)) {
        const std::string reason = CannotWrite(fileName, file);
        file.cancelWriting();
        throw EWriteError(reason);
    }
    if (!file.commit()) {
        throw EWriteError(CannotWrite(fileName, file));
    }
}
