#include "app/instancecommand.h"

namespace scrapwell {

std::optional<InstanceCommand> instanceCommandOf(const QStringList& arguments, QString* error) {
    static const QStringList plain = {QStringLiteral("paste-picker"), QStringLiteral("magic-paste"),
                                      QStringLiteral("toggle")};
    const QString withArgument = QStringLiteral("clip-hotkey");
    std::optional<InstanceCommand> found;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (!arg.startsWith(QLatin1String("--")))
            continue;
        QString name = arg.mid(2);
        QString value;
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        }
        if (!plain.contains(name) && name != withArgument)
            continue;
        if (found) {
            *error =
                QStringLiteral("Only one command at a time: --%1 and --%2").arg(found->name, name);
            return std::nullopt;
        }
        if (name == withArgument && eq < 0 && i + 1 < arguments.size())
            value = arguments[++i];
        if (name == withArgument && value.trimmed().isEmpty()) {
            *error = QStringLiteral("--clip-hotkey needs the hotkey's name, as the clip's "
                                    "properties show it (\"1P\", \"F5\")");
            return std::nullopt;
        }
        found = InstanceCommand{name, value.trimmed()};
    }
    return found;
}

} // namespace scrapwell
