/*
 * Turns Config.ini into a Config. decodeIniBytes makes text of the raw bytes, parseIni splits that
 * text into case-folded sections and keys, and the ini* helpers look a setting up under a section
 * and key of one shared name. readConfig puts these steps in that order, and databaseName then
 * picks the file to open from the result.
 */
#include "config.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace app {

namespace {

// Case-folded section name -> case-folded key name -> value.
using IniSections = QHash<QString, QHash<QString, QString>>;

QString decodeIniBytes(QByteArray bytes)
{
    // With a byte order mark the bytes are taken as UTF-8 without any check, so invalid sequences
    // after the mark become replacement characters instead of trying GB18030.
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom)) {
        bytes.remove(0, utf8Bom.size());
        return QString::fromUtf8(bytes);
    }

    // A stateless decoder keeps nothing back for a later call, so a multi-byte sequence cut off at
    // the end of the file counts as an error and sends the file on to GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;

    // Files saved by Chinese Windows editors are in the ANSI code page.
    QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
    // Without a GB18030 codec in this Qt build, the bytes fall back to UTF-8 with replacement
    // characters.
    if (gb18030.isValid())
        return gb18030(bytes);
    return QString::fromUtf8(bytes);
}

// Windows trims only blanks around names and values; other white space is data.
QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only space and tab are removed: " a b " gives "a b", while a form feed or other white space
    // at either end stays.
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(begin, end - begin).toString();
}

IniSections parseIni(const QString &text)
{
    IniSections sections;
    QString section;   // keys before the first header land in "", which no lookup asks for

    // Splitting on '\n' and then dropping one trailing '\r' reads both CRLF and LF files; a lone
    // '\r' is not a line break.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = trimBlanks(line);
        // Only ';' starts a comment, and only as the first character after the blanks; '#' lines
        // are read as keys when they hold '='.
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;

        if (trimmed.startsWith(u'[')) {
            // For "[NET]", close is 4 and the name is "NET". Because the last ']' counts, "[a]b]"
            // names section "a]b". A line with '[' but no ']' is not a header and may still be
            // read as a key line.
            const qsizetype close = trimmed.lastIndexOf(u']');
            if (close > 0) {
                section = trimBlanks(QStringView(trimmed).sliced(1, close - 1)).toCaseFolded();
                continue;
            }
        }

        const qsizetype equals = trimmed.indexOf(u'=');
        // A line with no '=' (-1) or an empty key (0) is skipped.
        if (equals <= 0)
            continue;
        const QString key = trimBlanks(QStringView(trimmed).first(equals)).toCaseFolded();
        // The first of repeated keys wins, also across repeated sections.
        QHash<QString, QString> &keys = sections[section];
        if (!keys.contains(key))
            keys.insert(key, trimBlanks(QStringView(trimmed).sliced(equals + 1)));
    }
    return sections;
}

// Both lookups use the same folded name, because every section holds one key named like itself.
std::optional<QString> iniValue(const IniSections &sections, const QString &name)
{
    const QString folded = name.toCaseFolded();
    const auto section = sections.constFind(folded);
    if (section == sections.constEnd())
        return std::nullopt;
    const auto value = section->constFind(folded);
    if (value == section->constEnd())
        return std::nullopt;
    return *value;
}

QString iniText(const IniSections &sections, const QString &name)
{
    return iniValue(sections, name).value_or(QString());
}

int iniInteger(const IniSections &sections, const QString &name, int fallback)
{
    const std::optional<QString> text = iniValue(sections, name);
    if (!text)
        return fallback;
    bool ok = false;
    // Text that is not wholly a base-10 integer, such as "12abc", or that overflows int leaves the
    // fallback.
    const int value = text->toInt(&ok, 10);
    return ok ? value : fallback;
}

} // namespace

std::optional<Config> readConfig(const QString &workingDir)
{
    const QString path = QDir(workingDir).filePath(QStringLiteral("Config.ini"));
    // A folder named Config.ini is not a file, so it counts as no configuration at all.
    if (!QFileInfo(path).isFile())
        return std::nullopt;

    IniSections sections;
    QFile file(path);
    // When the open fails, sections stays empty and every field below keeps its default.
    if (file.open(QIODevice::ReadOnly))
        sections = parseIni(decodeIniBytes(file.readAll()));

    Config config;
    config.net = iniInteger(sections, QStringLiteral("NET"), config.net);
    if (config.net != 0)
        config.dataPath = iniText(sections, QStringLiteral("DATAPATH"));
    config.serverName = iniText(sections, QStringLiteral("SERVERNAME"));
    config.autoUpdate = iniInteger(sections, QStringLiteral("AUTOUPDATE"), config.autoUpdate);
    config.updateFileFold = iniText(sections, QStringLiteral("UPDATEFILEFOLD"));
    return config;
}

QString databaseName(const Config &config, const QString &programDir)
{
    if (config.net != 0)
        return config.dataPath;
    QString folder = programDir;
    // "/opt/hj" becomes "/opt/hj/data/NOTEPAD.FDB". An empty programDir gives the relative
    // "data/NOTEPAD.FDB", which is resolved against the current folder.
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(QDir::separator()))
        folder += u'/';
    return folder + QStringLiteral("data/NOTEPAD.FDB");
}

} // namespace app
