/*
 * Wraps libzip for reading an xlsx package. Archive opens the zip from a file or from memory and
 * turns libzip's open errors into messages a user can act on. EntryReader streams one entry in 64
 * KiB chunks and holds its unpacked size under a limit as bytes arrive. An EntryReader takes its
 * index, handle and label from an Archive, so the Archive must outlive every reader made from it.
 * Labels registered with setLabel before a reader is made take precedence over the guesses from
 * the part's path. The free functions build the texts of the XlsxError refusals.
 */
#pragma once

#include "services/xlsx_reader.h"

#include <QFile>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <limits>

// The workbook's zip archive and its entries, read in chunks with the bomb limits enforced as
// bytes arrive; and the words in which a file that is no readable workbook is refused.
namespace xlsx_internal {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

inline QString notAWorkbook(const QString& why)
{
    return QStringLiteral("The file is not a readable .xlsx workbook: %1").arg(why);
}

// A part whose XML or packed data is broken. The parser's own words would tell a treasurer nothing.
inline QString damaged(const QString& part, bool cutShort = false)
{
    return notAWorkbook(
        QStringLiteral("%1 is %2. Use another copy of the backup, or open the file in your "
                       "spreadsheet program and save it again.")
            .arg(part, cutShort ? QStringLiteral("cut short") : QStringLiteral("damaged")));
}

// The first bytes of an OLE compound file: what an encrypted Office workbook, or an .xls one, is.
inline bool isCompoundFile(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

// ---------------------------------------------------------------------------------------------
// The zip archive and its entries, read in chunks with the bomb limits enforced as bytes arrive.

class Archive {
public:
    explicit Archive(const QString& path)
    {
        int err = 0;
        // ZIP_CHECKCONS asks libzip to check the archive's consistency while opening. On failure,
        // err receives libzip's code for refuse.
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_zip) {
            QFile f(path);
            // The first 8 bytes serve only to tell a compound file from other data that is not a
            // zip. If the file cannot be opened, the empty head leads to a generic message.
            refuse(err, f.open(QIODevice::ReadOnly) ? f.read(8) : QByteArray());
        }
    }
    explicit Archive(const QByteArray& data)
        : m_data(data)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        // The last argument 0 tells the source not to free the buffer, so m_data must outlive
        // m_zip. The destructor body discards m_zip before the members, m_data among them, are
        // destroyed.
        zip_source_t* src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &ze);
        if (src) {
            m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
            // zip_open_from_source leaves the source with the caller when it fails, so the source
            // is freed here. On success the archive owns it.
            if (!m_zip)
                zip_source_free(src);
        }
        // Read after both steps. If the buffer source could not be made, ze holds that failure's
        // code instead.
        const int err = zip_error_code_zip(&ze);
        zip_error_fini(&ze);
        if (!m_zip)
            refuse(err, m_data.left(8));
    }
    [[noreturn]] static void refuse(int err, const QByteArray& head)
    {
        // Failures to read the file get libzip's own wording. Every other code is described as a
        // file that is not a workbook.
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ || err == ZIP_ER_NOENT) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw XlsxError(QStringLiteral("The file could not be read: %1").arg(why));
        }
        if (err == ZIP_ER_EXISTS)
            throw XlsxError(notAWorkbook(
                QStringLiteral("it holds two parts of the same name, which no spreadsheet "
                               "program writes, so it has been altered or damaged. Use "
                               "another copy of the backup.")));
        // The compound-file header is looked at only when libzip found no zip at all.
        if (err == ZIP_ER_NOZIP && isCompoundFile(head))
            throw XlsxError(notAWorkbook(
                QStringLiteral("it is protected with a password, or it is an older .xls "
                               "workbook. Open it in your spreadsheet program and save it as "
                               "an .xlsx workbook without a password.")));
        throw XlsxError(notAWorkbook(QStringLiteral("it is not a zip archive, or it is damaged or cut short.")));
    }
    ~Archive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // The entry's index, or -1. Part names in a package are case-insensitive.
    zip_int64_t locate(const QString& name) const
    {
        // ZIP_FL_NOCASE lets "XL/Workbook.xml" find the entry "xl/workbook.xml".
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }
    bool has(const QString& name) const { return locate(name) >= 0; }
    qint64 size(const QString& name) const
    {
        zip_stat_t st;
        const zip_int64_t i = locate(name);
        if (i < 0 || zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
            return 0;
        // Returns 0 for a missing entry, a failed stat or an unknown size alike. Callers cannot
        // tell these apart from an empty entry.
        return (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
    }
    zip_t* handle() const { return m_zip; }

    // Messages name a part the way the user knows it ("the Donors sheet"), never by its path.
    void setLabel(const QString& part, const QString& label) { m_labels.insert(part.toLower(), label); }
    // Registered labels are looked up by the lower-cased path. The fallbacks are tried in order,
    // so "xl/worksheets/_rels/sheet1.xml.rels" is "the list of its parts", because the .rels test
    // comes before the worksheets one.
    QString label(const QString& part) const
    {
        const QString key = part.toLower();
        if (const auto it = m_labels.find(key); it != m_labels.end())
            return *it;
        if (key.endsWith(QLatin1String(".rels")))
            return QStringLiteral("the list of its parts");
        if (key.contains(QLatin1String("sharedstrings")))
            return QStringLiteral("the part holding its texts");
        if (key.contains(QLatin1String("styles")))
            return QStringLiteral("the part holding its cell formats");
        if (key.contains(QLatin1String("workbook")))
            return QStringLiteral("its list of sheets");
        if (key.contains(QLatin1String("worksheets")))
            return QStringLiteral("one of its sheets");
        return QStringLiteral("one of its parts");
    }

private:
    QByteArray m_data; // the workbook opened from memory
    zip_t* m_zip = nullptr;
    QHash<QString, QString> m_labels;
};

class EntryReader {
public:
    // m_name is initialised first, so every refusal below can name the part as the user knows it.
    EntryReader(const Archive& archive, const QString& name)
        : m_name(archive.label(name))
    {
        const zip_int64_t index = archive.locate(name);
        if (index < 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 is missing.").arg(m_name)));
        zip_stat_t st;
        if (zip_stat_index(archive.handle(), zip_uint64_t(index), 0, &st) != 0)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 cannot be read.").arg(m_name)));
        // Encrypted entries are refused before any attempt to open or read them.
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw XlsxError(notAWorkbook(
                QStringLiteral("%1 is encrypted with a password. Save the workbook again "
                               "without a password and import that copy.")
                    .arg(m_name)));
        // An unknown packed size counts as 0. The max with 1 keeps the limit above zero, so a zero
        // packed size allows kMaxRatio bytes. Example: 2,000 packed bytes allow min(kMaxEntrySize,
        // kMaxRatio × 2000).
        m_compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(st.comp_size) : 0;
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        m_limit = std::min(XlsxReader::kMaxEntrySize, XlsxReader::kMaxRatio * std::max<qint64>(m_compressed, 1));
        // The declared size is checked before any byte is read. read() checks again against the
        // bytes actually produced, since the declared size may not match.
        checkLimit(declared);
        m_file = zip_fopen_index(archive.handle(), zip_uint64_t(index), 0);
        if (!m_file)
            throw XlsxError(notAWorkbook(QStringLiteral("%1 cannot be opened.").arg(m_name)));
    }
    ~EntryReader()
    {
        if (m_file)
            zip_fclose(m_file);
    }
    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // The next chunk; empty at the end of the entry.
    QByteArray read()
    {
        // A fresh buffer each call, cut to the bytes read. Zero bytes at the end of the entry
        // yield an empty chunk, which callers take as the end.
        QByteArray buf(64 * 1024, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(m_file, buf.data(), zip_uint64_t(buf.size()));
        if (n < 0)
            throw XlsxError(damaged(m_name));
        buf.truncate(qsizetype(n));
        m_total += n;
        // Checked after every chunk, so reading stops at most one chunk past the limit.
        checkLimit(m_total);
        return buf;
    }
    qint64 consumed() const { return m_total; }
    // The part as the user knows it, for messages.
    const QString& label() const { return m_name; }

    QByteArray readAll()
    {
        QByteArray all;
        // Keeps reading until an empty chunk. The limit is still enforced chunk by chunk, so the
        // whole entry is never held past it.
        for (QByteArray chunk = read(); !chunk.isEmpty(); chunk = read())
            all += chunk;
        return all;
    }

private:
    void checkLimit(qint64 size) const
    {
        if (size > m_limit) {
            // The message names the absolute cap when the size passes kMaxEntrySize, and otherwise
            // this entry's ratio-based limit in bytes.
            throw XlsxError(QStringLiteral("The file is refused: %1 would expand to more than %2 "
                                           "(1 GiB, or 1,000 times its packed size), which no real workbook needs.")
                                .arg(m_name, size > XlsxReader::kMaxEntrySize ? QStringLiteral("1 GiB")
                                                                               : QStringLiteral("%1 bytes").arg(m_limit)));
        }
    }

    QString m_name;
    zip_file_t* m_file = nullptr;
    qint64 m_compressed = 0;
    qint64 m_limit = 0;
    qint64 m_total = 0;
};

} // namespace xlsx_internal
