#include "ExportOutput.h"

#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace exchange
{

void writeOutput(const Output &output, const QString &target, bool toFolder)
{
    QString folder = target;
    if (toFolder) {
        if (!QDir().mkpath(folder))
            throw StoreError(failure::FolderNotMade{folder});
    }
    std::vector<std::unique_ptr<FileReplace>> files;
    for (const OutputFile &file : output.files) {
        const QString path = toFolder ? QDir(folder).filePath(file.name) : QDir::cleanPath(target);
        auto out = std::make_unique<FileReplace>(path);
        for (const std::string &piece : file.pieces)
            out->write(piece.data(), qsizetype(piece.size()));
        files.push_back(std::move(out));
    }
    // Only now that every file is complete beside its old self does any of
    // them replace it: a failure above leaves the old set as it was.
    std::exception_ptr unconfirmed;
    for (const auto &file : files) {
        try {
            file->commit();
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::WrittenUnconfirmed)
                throw;
            unconfirmed = std::current_exception();
        }
    }
    if (unconfirmed)
        std::rethrow_exception(unconfirmed);
}

} // namespace exchange
