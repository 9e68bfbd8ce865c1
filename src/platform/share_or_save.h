#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <vector>

class QTemporaryFile;

// A finished report: its file name ("Summary_Alpha_20260415.pdf") and its bytes, kept in a
// temporary file so that a report of thousands of pages needs no copy of itself in memory.
class FinishedPdf {
public:
    FinishedPdf() = default;
    FinishedPdf(QString fileName, std::shared_ptr<QTemporaryFile> file, int pages);

    const QString& fileName() const { return m_fileName; }
    // The same document under another file name.
    FinishedPdf named(const QString& fileName) const {
        return FinishedPdf(fileName, m_file, m_pages);
    }
    int pageCount() const { return m_pages; }
    qint64 size() const;
    QByteArray bytes() const;
    // Where the bytes are now (a temporary file, removed with the last copy of this object).
    QString renderedPath() const;
    // Writes the bytes to `path` atomically: either the whole PDF is there or the old file is
    // untouched. Throws std::runtime_error with a readable reason.
    void saveTo(const QString& path) const;

private:
    QString m_fileName;
    std::shared_ptr<QTemporaryFile> m_file;
    int m_pages = 0;
};

// The platform's share-or-save facility: takes a finished PDF and lets the user keep it. The
// desktop shows a save dialog and then opens the file; tests and headless runs record it.
class ShareOrSave {
public:
    virtual ~ShareOrSave() = default;
    // Resolves when the facility is done with the document (saved, shared or declined).
    virtual QCoro::Task<> handOff(FinishedPdf pdf) = 0;

    // The facility in use, or nullptr when none is installed.
    static ShareOrSave* installed();
    // Throws std::runtime_error when none is installed.
    static ShareOrSave& current();
    static void setCurrent(ShareOrSave* facility);
};

// Keeps every document handed to it, in order.
class RecordingShareOrSave : public ShareOrSave {
public:
    QCoro::Task<> handOff(FinishedPdf pdf) override;
    std::vector<FinishedPdf> received;
};
