/*
 * Shows or changes the organisation particulars. With no arguments it prints each particular as
 * KEY=VALUE. With "set KEY VALUE" it looks the key up, stores the unescaped value through
 * books::organisation::set and prints that particular back as stored. Output escaping and input
 * unescaping use the same two sequences, so a printed value can be passed back to set unchanged.
 */
#include "cli/cli.h"

#include "books/organisation.h"

#include <cstdio>

namespace cli {

namespace {

// One particular a line: a line break inside a value is written "\n" and a backslash "\\", so
// every value stays on its line and reads back as it was.
QString escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

// The reverse of escaped(): "\n" is a line break, "\\" a backslash; any other backslash stays.
QString unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the text, or that is followed by anything but n or a backslash, is
        // copied as it is.
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value[i + 1];
            if (next == u'n' || next == u'\\') {
                out += next == u'n' ? QChar(u'\n') : QChar(u'\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void print(const books::OrganisationParticulars& p, const books::organisation::Particular* only)
{
    for (const auto& particular : books::organisation::particulars()) {
        // A null only prints every particular; otherwise only the table entry at that very address
        // is printed.
        if (only && only != &particular)
            continue;
        const QString line = QStringLiteral("%1=%2").arg(QLatin1String(particular.key),
                                                         escaped(p.*particular.field));
        std::printf("%s\n", line.toLocal8Bit().constData());
    }
}

} // namespace

int runSettings(const Invocation& inv)
{
    const QStringList& args = inv.positionals();
    const GlobalSettings settings = inv.settings();
    if (args.isEmpty()) {
        books::Books& books = inv.books();
        print(books::organisation::readFrom(books, settings.currencySymbol).result(), nullptr);
        return kOk;
    }
    // set must be the first argument and be followed by exactly a key and a value.
    if (args[0] != QLatin1String("set") || args.size() != 3)
        throw UsageError("settings takes no arguments, or: settings set KEY VALUE.");
    const auto* particular = books::organisation::particular(args[1]);
    if (!particular)
        throw UsageError(QStringLiteral("Unknown setting \"%1\". The settings are: %2.")
                             .arg(args[1], books::organisation::keyList())
                             .toStdString());
    books::Books& books = inv.books();
    const books::Outcome outcome =
        books::organisation::set(books, args[1], unescaped(args[2]), books::Source::command())
            .result();
    if (!outcome.ok())
        throw std::runtime_error(outcome.message.toStdString());
    // The value is read back from the books, so what prints is what was stored.
    print(books::organisation::readFrom(books, settings.currencySymbol).result(), particular);
    return kOk;
}

} // namespace cli
