/*
 * Helpers for the rules tests: byte and key conversion for the qdb stores, three category keys,
 * the RulesFolder fixture and singleRule. The fixture binds both stores to files in a temporary
 * folder, seeds the categories and the DefCat setting, and points a RuleContext at its members so
 * apply can call ApplyRules.
 */
#pragma once
// A data folder with a Rules and a Categories store, the settings and the rule order file.

#include "rules/rules.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace scrapwell::test {

// The size is passed explicitly so that embedded NUL bytes survive into the store's string.
inline std::string bytesOf(const QByteArray& b) {
    return std::string(b.constData(), b.size());
}
// Store keys are the UTF-8 bytes of the name.
inline std::string keyOf(const QString& s) {
    return s.toUtf8().toStdString();
}

// Category keys in the form rules store in their target field. kDefCat, kWork and kMail are all
// added to the categories store in SetUp.
inline const QString kDefCat = QStringLiteral("000001000000Scrapwell");
inline const QString kWork = QStringLiteral("000002000001Work");
inline const QString kMail = QStringLiteral("000003000001Mail");

class RulesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        rules.SetFileName(local("rules.qdb"));
        categories.SetFileName(local("categories.qdb"));
        // Each category item is keyed by its purge code followed by its category key, with four
        // NUL bytes as content.
        addCategory(QStringLiteral("N00000"), kDefCat);
        addCategory(QStringLiteral("D00030"), kWork);
        addCategory(QStringLiteral("N00000"), kMail);
        // DefCat names the default category by its key.
        settings.writeString(QStringLiteral("DefCat"), kDefCat);
        context.rules = &rules;
        context.categories = &categories;
        context.dataDir = dir.path();
        context.settings = &settings;
        context.rulesSwitch = &rulesSwitch;
    }

    // Builds a path inside the temporary folder in the file system's encoding, since the store
    // takes a std::string.
    std::string local(const QString& name) const {
        return QFile::encodeName(dir.path() + "/" + name).toStdString();
    }

    void addCategory(const QString& purgeCode, const QString& key) {
        categories.AddItem(std::string(4, '\0'), keyOf(purgeCode + key));
    }

    void addRule(const QString& name, const RuleRecord& record,
                 RuleLayout layout = RuleLayout::Full) {
        // Layout defaults to Full; tests pass Old or Short to store the narrower records.
        rules.AddItem(bytesOf(serializeRuleRecord(record, layout)), keyOf(name));
    }

    void setOrder(const QStringList& names) { ASSERT_TRUE(writeRuleOrder(dir.path(), names)); }

    // LocateKey makes the found item current so that ReadItem reads it. A missing key gives the
    // marker "<missing>" instead, which tests compare against.
    QByteArray storedRule(const QString& name) {
        if (!rules.LocateKey(keyOf(name)))
            return "<missing>";
        std::string content;
        rules.ReadItem(content);
        return QByteArray(content.data(), qsizetype(content.size()));
    }

    RuleOutcome apply(const QString& name, const QString& window, int typeCode, const QString& text,
                      const QString& url) {
        return ApplyRules(context, name, window, typeCode, text, url);
    }

    // Declared first, so it is destroyed last, after the stores whose files live inside it.
    QTemporaryDir dir;
    qdb::TQDB rules;
    qdb::TQDB categories;
    MemorySettingsBackend settings;
    RulesSwitch rulesSwitch;
    // Filled in SetUp with pointers to the members above, so it is valid only while the fixture
    // exists.
    RuleContext context;
};

// A rule with one condition that moves clips to target.
inline RuleRecord singleRule(char field, char op, const QString& value, const QString& target) {
    RuleRecord r;
    r.field1 = field;
    r.op1 = op;
    r.value1 = value;
    r.combine = kCombineSingle;
    r.targetCategory = target;
    return r;
}

} // namespace scrapwell::test
