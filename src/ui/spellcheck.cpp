#include "ui/spellcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <fcntl.h>
#include <hunspell/hunspell.hxx>
#include <unistd.h>

namespace scrapwell {

namespace {

struct LanguageName {
    int id;
    const char* name;
};

// Windows language identifiers as the options dialog stores them.
constexpr LanguageName kLanguages[] = {
    {1033, "en_US"}, {2057, "en_GB"}, {3081, "en_AU"}, {4105, "en_CA"}, {5129, "en_NZ"},
    {6153, "en_IE"}, {7177, "en_ZA"}, {1031, "de_DE"}, {2055, "de_CH"}, {3079, "de_AT"},
    {1036, "fr_FR"}, {2060, "fr_BE"}, {3084, "fr_CA"}, {4108, "fr_CH"}, {1040, "it_IT"},
    {1034, "es_ES"}, {3082, "es_ES"}, {2058, "es_MX"}, {1043, "nl_NL"}, {2067, "nl_BE"},
    {1046, "pt_BR"}, {2070, "pt_PT"}, {1053, "sv_SE"}, {1030, "da_DK"}, {1044, "nb_NO"},
    {2068, "nn_NO"}, {1035, "fi_FI"}, {1045, "pl_PL"}, {1029, "cs_CZ"}, {1051, "sk_SK"},
    {1038, "hu_HU"}, {1049, "ru_RU"}, {1058, "uk_UA"}, {1032, "el_GR"}, {1055, "tr_TR"},
    {1048, "ro_RO"}, {1050, "hr_HR"}, {1060, "sl_SI"}, {1026, "bg_BG"}, {1027, "ca_ES"},
};

QString languageOf(const QString& dictionaryName) {
    return dictionaryName.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
}

bool hasLetter(const QString& word) {
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QStringList defaultDictionaryFolders() {
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

std::vector<SpellDictionary> installedDictionaries(const QStringList& folders) {
    std::vector<SpellDictionary> found;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo& aff : dir.entryInfoList({QStringLiteral("*.aff")},
                                                      QDir::Files | QDir::Readable, QDir::Name)) {
            const QString dic = dir.filePath(aff.completeBaseName() + QStringLiteral(".dic"));
            if (!QFileInfo(dic).isReadable())
                continue;
            const QString name = aff.completeBaseName();
            if (std::none_of(found.begin(), found.end(),
                             [&](const SpellDictionary& d) { return d.name == name; }))
                found.push_back({name, aff.absoluteFilePath(), dic});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const SpellDictionary& a, const SpellDictionary& b) { return a.name < b.name; });
    return found;
}

QString dictionaryNameForLanguage(int languageId) {
    for (const LanguageName& l : kLanguages)
        if (l.id == languageId)
            return QString::fromLatin1(l.name);
    return {};
}

std::vector<std::pair<int, QString>> installedLanguages(const QStringList& folders) {
    std::vector<std::pair<int, QString>> languages;
    for (const SpellDictionary& d : installedDictionaries(folders)) {
        // The first identifier of a name is the one that reads back as it.
        for (const LanguageName& l : kLanguages) {
            if (QString::fromLatin1(l.name) == d.name) {
                languages.emplace_back(l.id, d.name);
                break;
            }
        }
    }
    return languages;
}

std::optional<SpellDictionary> chooseDictionary(const std::vector<SpellDictionary>& installed,
                                                int languageId) {
    if (installed.empty())
        return std::nullopt;
    const QString wanted = dictionaryNameForLanguage(languageId);
    if (!wanted.isEmpty()) {
        for (const SpellDictionary& d : installed)
            if (d.name == wanted)
                return d;
        for (const SpellDictionary& d : installed)
            if (languageOf(d.name) == languageOf(wanted))
                return d;
    }
    return installed.front();
}

bool isSkippedWord(const QString& word) {
    bool letters = false;
    bool digits = false;
    bool lower = false;
    for (QChar c : word) {
        letters = letters || c.isLetter();
        digits = digits || c.isDigit();
        lower = lower || c.isLower();
    }
    if (!letters)
        return true;
    if (digits)
        return true;
    // Capitals only (a single capital letter is a word like any other).
    if (!lower && word.size() > 1)
        return true;
    static const QRegularExpression roman(
        QStringLiteral("^M{0,4}(CM|CD|D?C{0,3})(XC|XL|L?X{0,3})(IX|IV|V?I{0,3})$"),
        QRegularExpression::CaseInsensitiveOption);
    return roman.match(word).hasMatch();
}

// ---- SpellChecker ----

SpellChecker::SpellChecker(const SpellDictionary& dictionary, QString userDictionary)
    : name_(dictionary.name), userDictionary_(std::move(userDictionary)) {
    if (!QFileInfo(dictionary.affFile).isReadable() || !QFileInfo(dictionary.dicFile).isReadable())
        return;
    hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(dictionary.affFile).constData(),
                                           QFile::encodeName(dictionary.dicFile).constData());
    const QString encoding = QString::fromStdString(hunspell_->get_dict_encoding()).toUpper();
    utf8_ = encoding.isEmpty() || encoding == QLatin1String("UTF-8");
    if (!userDictionary_.isEmpty()) {
        QFile file(userDictionary_);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!file.atEnd()) {
                const QString word = QString::fromUtf8(file.readLine()).trimmed();
                bool ok = false;
                const std::string bytes = encode(word, &ok);
                if (!word.isEmpty() && ok)
                    hunspell_->add(bytes);
            }
        }
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isValid() const {
    return hunspell_ != nullptr;
}

// The dictionaries Debian ships are UTF-8; the few older ones use ISO 8859-1.
std::string SpellChecker::encode(const QString& word, bool* ok) const {
    *ok = true;
    if (utf8_)
        return word.toStdString();
    for (QChar c : word)
        if (c.unicode() > 0xff)
            *ok = false;
    return word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string& bytes) const {
    return utf8_ ? QString::fromStdString(bytes)
                 : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

bool SpellChecker::isCorrect(const QString& word) const {
    if (!hunspell_)
        return true;
    bool ok = false;
    const std::string bytes = encode(word, &ok);
    // A word the dictionary's alphabet cannot spell is not the dictionary's to judge.
    return !ok || hunspell_->spell(bytes);
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList out;
    if (!hunspell_)
        return out;
    bool ok = false;
    const std::string bytes = encode(word, &ok);
    if (!ok)
        return out;
    for (const std::string& s : hunspell_->suggest(bytes))
        out << decode(s);
    return out;
}

void SpellChecker::addWord(const QString& word) {
    if (!hunspell_ || word.isEmpty())
        return;
    bool ok = false;
    const std::string bytes = encode(word, &ok);
    if (ok)
        hunspell_->add(bytes);
    if (userDictionary_.isEmpty())
        return;
    const int fd = ::open(QFile::encodeName(userDictionary_).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    const QByteArray line = word.toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written =
        ::write(fd, line.constData(), std::size_t(line.size()));
    ::close(fd);
}

// ---- SpellCheckSession ----

SpellCheckSession::SpellCheckSession(QTextDocument& doc, SpellChecker& checker)
    : doc_(doc), checker_(checker) {}

std::optional<Misspelling> SpellCheckSession::next() {
    current_.reset();
    for (;;) {
        const QString text = doc_.toPlainText();
        if (position_ >= text.size())
            return std::nullopt;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        finder.setPosition(position_);
        if (!finder.isAtBoundary())
            finder.toPreviousBoundary();
        int start = int(finder.position());
        bool changed = false;
        while (start >= 0 && start < text.size()) {
            const int end = int(finder.toNextBoundary());
            if (end < 0)
                break;
            QString word = text.mid(start, end - start);
            int wordStart = start;
            start = end;
            // Apostrophes belong to a word only inside it.
            while (word.startsWith(QLatin1Char('\'')) || word.startsWith(QChar(0x2019))) {
                word.remove(0, 1);
                ++wordStart;
            }
            while (word.endsWith(QLatin1Char('\'')) || word.endsWith(QChar(0x2019)))
                word.chop(1);
            if (!hasLetter(word) || wordStart < position_)
                continue;
            position_ = wordStart + int(word.size());
            if (isSkippedWord(word) || ignored_.count(word) || checker_.isCorrect(word))
                continue;
            current_ = Misspelling{wordStart, int(word.size()), word, {}};
            const auto all = std::find_if(changeAll_.begin(), changeAll_.end(),
                                          [&](const auto& p) { return p.first == word; });
            if (all != changeAll_.end()) {
                replaceCurrent(all->second);
                changed = true;
                break;
            }
            current_->suggestions = checker_.suggestions(word);
            return current_;
        }
        // A replacement changed the text: read it again from where the walk stands.
        if (!changed)
            return std::nullopt;
    }
}

void SpellCheckSession::ignore() {
    current_.reset();
}

void SpellCheckSession::ignoreAll() {
    if (current_)
        ignored_.insert(current_->word);
    current_.reset();
}

void SpellCheckSession::change(const QString& replacement) {
    if (current_)
        replaceCurrent(replacement);
}

void SpellCheckSession::changeAll(const QString& replacement) {
    if (!current_)
        return;
    changeAll_.emplace_back(current_->word, replacement);
    replaceCurrent(replacement);
}

void SpellCheckSession::addToDictionary() {
    if (current_)
        checker_.addWord(current_->word);
    current_.reset();
}

void SpellCheckSession::replaceCurrent(const QString& replacement) {
    QTextCursor cursor(&doc_);
    cursor.setPosition(current_->position);
    cursor.setPosition(current_->position + current_->length, QTextCursor::KeepAnchor);
    // The replacement takes the format of the word it replaces.
    cursor.insertText(replacement);
    position_ = current_->position + int(replacement.size());
    current_.reset();
}

} // namespace scrapwell
