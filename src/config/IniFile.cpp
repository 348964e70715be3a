#include "config/IniFile.h"

#include "common/CodePage.h"

#include <QList>
#include <algorithm>

namespace tallomir {
namespace {

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value in the form it is written: its line breaks become blanks.
QString OneLineValue(const QString& value)
{
    QString line = value;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

} // namespace

IniFile IniFile::fromBytes(QByteArrayView bytes)
{
    IniFile ini;
    Section* current = nullptr;
    const QString text = Decode(CodePage::Cp1251, bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        if (trimmed.startsWith(u'[')) {
            const qsizetype close = trimmed.indexOf(u']');
            const QStringView name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = ini.findSection(name);
            if (!current) {
                ini.sections_.push_back({name.toString(), {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QStringView key = line.left(equals).trimmed();
        if (key.isEmpty())
            continue;
        const bool known = std::any_of(current->entries.begin(), current->entries.end(),
                                       [&](const Entry& entry) { return SameName(entry.key, key); });
        if (!known)
            current->entries.push_back({key.toString(), line.mid(equals + 1).toString()});
    }
    return ini;
}

IniFile::Section* IniFile::findSection(QStringView name)
{
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Section* IniFile::findSection(QStringView name) const
{
    for (const Section& section : sections_)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

bool IniFile::hasSection(QStringView section) const
{
    const Section* found = findSection(section);
    return found && !found->entries.empty();
}

QString IniFile::value(QStringView section, QStringView key) const
{
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            if (SameName(entry.key, key))
                return entry.value.left(MaxValueLength);
    return QString();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    Section* target = findSection(section);
    if (!target) {
        sections_.push_back({section, {}});
        target = &sections_.back();
    }
    for (Entry& entry : target->entries) {
        if (SameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    target->entries.push_back({key, value});
}

QByteArray IniFile::toBytes(bool* lossless) const
{
    QString text;
    for (const Section& section : sections_) {
        if (section.entries.empty())
            continue;
        text += u'[' + section.name + QStringLiteral("]\r\n");
        for (const Entry& entry : section.entries)
            text += entry.key + u'=' + OneLineValue(entry.value) + QStringLiteral("\r\n");
    }
    return Encode(CodePage::Cp1251, text, lossless);
}

} // namespace tallomir
