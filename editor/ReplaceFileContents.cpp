/*
 * Writes the whole buffer through QSaveFile, which writes to a temporary file and puts it in the
 * target's place only on commit. Failing to open, write or commit raises an error that names the
 * file.
 */
#include "editor/ReplaceFileContents.h"

#include "platform/Exceptions.h"

#include <QSaveFile>

void ReplaceFileContents(const std::string& fileName, const uint8_t* data, size_t size)
{
    QSaveFile file(QString::fromStdString(fileName));
    // Writing in place would bring back the very risk this avoids.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EFCreateError("Cannot create file \"" + fileName + "\". " + file.errorString().toStdString());
    }
    size_t written = 0;
    // QIODevice::write may take fewer bytes than offered, so the loop carries on from the count
    // written so far until all size bytes are in.
    while (written < size) {
        const qint64 step = file.write(reinterpret_cast<const char*>(data) + written,
                                       static_cast<qint64>(size - written));
        if (step <= 0) {
            const std::string reason = file.errorString().toStdString();
            file.cancelWriting();
            throw EWriteError("Cannot write file \"" + fileName + "\". " + reason);
        }
        written += static_cast<size_t>(step);
    }
    if (!file.commit()) {
        throw EWriteError("Cannot write file \"" + fileName + "\". " + file.errorString().toStdString());
    }
}
