#include "ExportOutput.h"

#include "ExportSource.h"

#include "store/Parallel.h"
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
        files.push_back(std::make_unique<FileReplace>(path));
    }
    // The files of a big set go out side by side, each on a thread of its own.
    std::size_t total = 0;
    for (const OutputFile &file : output.files)
        total += std::size_t(file.size());
    forEachBlock(files.size(), 1, files.size() > 1 && parallel::worthAThreadForBytes(total),
                 [&](std::size_t k, std::size_t) {
                     for (const std::string &piece : output.files[k].pieces)
                         files[k]->write(piece.data(), qsizetype(piece.size()));
                 });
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
