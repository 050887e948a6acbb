// One incoming clip against 100 rules, none of which matches, so every rule is read and
// tested (goal: well under 1 ms per clip). The baseline is one plain find of each rule's value
// in the same text.
#include "rules/rules.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using namespace scrapwell;

constexpr int kRules = 100;
const QString kTarget = QStringLiteral("000002000001Work");

QString clipText() {
    QString text;
    while (text.size() < 1024)
        text += QStringLiteral("The quick brown fox jumps over the lazy dog, line %1.\r\n")
                    .arg(text.size());
    text.truncate(1024);
    return text;
}

QString ruleValue(int i) {
    return QStringLiteral("needle %1 absent").arg(i);
}

struct Folder {
    QTemporaryDir dir;
    qdb::TQDB rules, categories;
    MemorySettingsBackend settings;
    RuleContext context;

    Folder() {
        rules.SetFileName(QFile::encodeName(dir.path() + "/rules.qdb").toStdString());
        categories.SetFileName(QFile::encodeName(dir.path() + "/categories.qdb").toStdString());
        categories.AddItem(std::string(4, '\0'), ("N00000" + kTarget).toStdString());
        settings.writeString("DefCat", "000001000000Scrapwell");
        QStringList order;
        for (int i = 0; i < kRules; ++i) {
            RuleRecord r;
            r.field1 = kFieldText;
            r.op1 = kOpContains;
            r.value1 = ruleValue(i);
            r.targetCategory = kTarget;
            const QByteArray bytes = serializeRuleRecord(r);
            const QString name = QStringLiteral("rule %1").arg(i, 3, 10, QChar('0'));
            rules.AddItem(std::string(bytes.constData(), bytes.size()), name.toStdString());
            order << name;
        }
        writeRuleOrder(dir.path(), order);
        context = {&rules, &categories, dir.path(), &settings, nullptr};
    }
};

void BM_ApplyRules100Rules1KiBText(benchmark::State& state) {
    Folder folder;
    const QString text = clipText();
    for (auto _ : state) {
        RuleOutcome outcome =
            ApplyRules(folder.context, QStringLiteral("The quick brown fox"),
                       QStringLiteral("Editor - notes.txt"), 4, text, QStringLiteral(""));
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyRules100Rules1KiBText)->Unit(benchmark::kMicrosecond);

void BM_Baseline100PlainFinds1KiBText(benchmark::State& state) {
    const std::string text = clipText().toStdString();
    std::vector<std::string> needles;
    for (int i = 0; i < kRules; ++i)
        needles.push_back(ruleValue(i).toStdString());
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& needle : needles)
            found += text.find(needle) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline100PlainFinds1KiBText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
