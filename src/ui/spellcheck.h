#pragma once
// Spell checking of a rich-text document with hunspell: the installed dictionaries, the choice
// by the "Language" setting, the words the check leaves alone, and a session that walks the
// document word by word for the dialog.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class Hunspell;
class QTextDocument;

namespace scrapwell {

// The checker's language when the setting "Language" is absent: British English.
inline constexpr int kDefaultSpellLanguage = 2057;
inline const QString kSpellCheckCaption = QStringLiteral("Scrapwell Spell Check");
inline const QString kSpellCheckCompleteMessage = QStringLiteral("Spell Check Complete!");
inline const QString kNoDictionaryMessage =
    QStringLiteral("No spelling dictionary is installed. Install a hunspell dictionary package "
                   "(for example hunspell-en-gb) to check the spelling of clips.");
inline const QString kDictionaryUnreadableMessage =
    QStringLiteral("The spelling dictionary %1 could not be read.");
inline const QString kUserDictionaryFileName = QStringLiteral("user.dic");

struct SpellDictionary {
    QString name; // "en_GB"
    QString affFile;
    QString dicFile;
};

// Where the distribution's hunspell dictionaries live.
QStringList defaultDictionaryFolders();
// Every name.aff with its name.dic in the folders, by name; a name found twice counts once.
std::vector<SpellDictionary> installedDictionaries(const QStringList& folders);
// The dictionary name of a Windows language identifier ("en_GB" for 2057); empty when unknown.
QString dictionaryNameForLanguage(int languageId);
// The languages of the installed dictionaries as (identifier, dictionary name), one per
// dictionary whose name has an identifier; the list of the Options dialog.
std::vector<std::pair<int, QString>> installedLanguages(const QStringList& folders);
// The dictionary of the language when installed, else one of the same language in another
// region, else the first installed. Nothing when none is installed.
std::optional<SpellDictionary> chooseDictionary(const std::vector<SpellDictionary>& installed,
                                                int languageId);

// Words the check leaves alone: written in capitals, mixing letters and digits, roman numerals.
bool isSkippedWord(const QString& word);

class SpellChecker {
public:
    // userDictionary: words added by the user, one a line (created owner-only on the first
    // addition); none when empty.
    SpellChecker(const SpellDictionary& dictionary, QString userDictionary = {});
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // False when the dictionary files could not be read.
    bool isValid() const;
    QString dictionaryName() const { return name_; }
    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Accepts the word from now on and keeps it in the user dictionary.
    void addWord(const QString& word);

private:
    std::string encode(const QString& word, bool* ok) const;
    QString decode(const std::string& bytes) const;

    std::unique_ptr<Hunspell> hunspell_;
    QString name_;
    QString userDictionary_;
    bool utf8_ = true;
};

// One word the checker does not know, as document positions.
struct Misspelling {
    int position = 0;
    int length = 0;
    QString word;
    QStringList suggestions;
};

// Walks the document from its start; each call of next() finds the following unknown word.
class SpellCheckSession {
public:
    SpellCheckSession(QTextDocument& doc, SpellChecker& checker);

    // The next unknown word after the current one; nothing at the end of the document. Words
    // given to changeAll() are replaced on the way without stopping.
    std::optional<Misspelling> next();
    const std::optional<Misspelling>& current() const { return current_; }
    // Leaves the current word; ignoreAll also every later occurrence.
    void ignore();
    void ignoreAll();
    // Replaces the current word (one undo step each); changeAll also every later occurrence.
    void change(const QString& replacement);
    void changeAll(const QString& replacement);
    // Adds the current word to the user dictionary.
    void addToDictionary();

private:
    void replaceCurrent(const QString& replacement);

    QTextDocument& doc_;
    SpellChecker& checker_;
    int position_ = 0;
    std::optional<Misspelling> current_;
    std::set<QString> ignored_;
    std::vector<std::pair<QString, QString>> changeAll_;
};

} // namespace scrapwell
