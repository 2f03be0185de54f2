#pragma once

// StoreError: the one exception of the store. Its message is the text that
// the error box shows, so every layer above only catches and reports it.

#include <QString>

#include <exception>

/// A failure of the store, carrying the message that the error box shows.
class StoreError : public std::exception
{
  public:
    explicit StoreError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    QByteArray utf8_;
};
