/*
 * Finds the screen position of the text caret in a given process through the AT-SPI accessibility
 * bus. atspiCaretOfProcess runs askBus on a detached thread and waits at most timeoutMs plus 50
 * ms. askBus asks the session bus for the accessibility bus address and connects there. It matches
 * registry applications to the pid by the process id of their D-Bus connection, then walks the
 * matching application's tree breadth first to the focused object, whose caret caretOf measures.
 * Every call in one lookup shares a single Asker deadline, so the budget bounds the whole lookup
 * rather than each call.
 */
#include "platform/x11/atspicaret.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace scrapwell {

namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
// AtspiStateType bits.
constexpr int kStateFocused = 12;
constexpr int kStateShowing = 25;
// A program's tree is walked this far at most.
constexpr int kMaxObjects = 2000;

struct ObjectRef {
    QString service;
    QString path;
};

// A private connection, closed with this object.
class Bus {
public:
    // The open callback connects under name, and the destructor closes by that same name, so
    // askBus gives each Bus a distinct name.
    Bus(const QString& name, const std::function<QDBusConnection(const QString&)>& open)
        : name_(name), connection_(open(name)) {}
    ~Bus() { QDBusConnection::disconnectFromBus(name_); }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    QDBusConnection& operator*() { return connection_; }

private:
    QString name_;
    QDBusConnection connection_;
};

// Every question shares one deadline.
class Asker {
public:
    Asker(QDBusConnection& bus, const QElapsedTimer& clock, int budgetMs)
        : bus_(bus), clock_(clock), budgetMs_(budgetMs) {}

    // Each call blocks only for what is left of the shared budget: with 500 ms and 320 elapsed,
    // the call gets 180 ms. An error reply and an exhausted budget both give nullopt, so callers
    // treat them alike.
    std::optional<QList<QVariant>> call(const QString& service, const QString& path,
                                        const QString& interface, const QString& method,
                                        const QList<QVariant>& arguments = {}) {
        const qint64 left = budgetMs_ - clock_.elapsed();
        if (left <= 0)
            return std::nullopt;
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message, QDBus::Block, int(left));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return std::nullopt;
        return reply.arguments();
    }
    bool expired() const { return clock_.elapsed() >= budgetMs_; }

private:
    QDBusConnection& bus_;
    const QElapsedTimer& clock_;
    int budgetMs_;
};

// Decodes the array of (service, object path) structures that GetChildren returns; a value that is
// no QDBusArgument gives an empty list.
QList<ObjectRef> readRefs(const QVariant& value) {
    QList<ObjectRef> refs;
    if (!value.canConvert<QDBusArgument>())
        return refs;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        ObjectRef ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        refs.append(ref);
    }
    argument.endArray();
    return refs;
}

// The state set is an array of 32-bit words: state 40 would test word 1, bit 8. A word the reply
// lacks counts as unset.
bool hasState(const QVariant& value, int state) {
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = value.value<QDBusArgument>();
    QList<uint> words;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint word = 0;
        argument >> word;
        words.append(word);
    }
    argument.endArray();
    const qsizetype index = state / 32;
    return index < words.size() && (words[index] & (1u << (state % 32))) != 0;
}

// Only objects offering the Text interface qualify; the caret offset comes from the CaretOffset
// property, and its position from character extents.
std::optional<QPoint> caretOf(Asker& ask, const ObjectRef& focused) {
    const auto interfaces =
        ask.call(focused.service, focused.path, kAccessible, QStringLiteral("GetInterfaces"));
    if (!interfaces || interfaces->isEmpty() || !interfaces->first().toStringList().contains(kText))
        return std::nullopt;
    const auto offsetReply =
        ask.call(focused.service, focused.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {kText, QStringLiteral("CaretOffset")});
    if (!offsetReply || offsetReply->isEmpty())
        return std::nullopt;
    const int offset = offsetReply->first().value<QDBusVariant>().variant().toInt();
    if (offset < 0)
        return std::nullopt;
    // The character at the caret; after the last one, the right edge of the one before.
    for (int at : {offset, offset - 1}) {
        if (at < 0)
            break;
        const auto extents =
            ask.call(focused.service, focused.path, kText, QStringLiteral("GetCharacterExtents"),
                     {at, QVariant::fromValue(uint(0))}); // screen coordinates
        // A failed call ends the search, while a zero height only moves on to the earlier
        // character.
        if (!extents || extents->size() < 4)
            return std::nullopt;
        const int x = extents->at(0).toInt(), y = extents->at(1).toInt();
        const int width = extents->at(2).toInt(), height = extents->at(3).toInt();
        if (height <= 0)
            continue;
        return QPoint(at == offset ? x : x + width, y);
    }
    return std::nullopt;
}

std::optional<QPoint> askBus(qint64 pid, int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    // The counter gives distinct connection names to overlapping calls, including threads still
    // running after their caller gave up.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("scrapwell-a11y-%1").arg(++serial);

    // The address as the environment has it now: libdbus keeps the first one it saw.
    const QString sessionAddress = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    if (sessionAddress.isEmpty())
        return std::nullopt;
    Bus session(name + QStringLiteral("-session"),
                [&](const QString& n) { return QDBusConnection::connectToBus(sessionAddress, n); });
    if (!(*session).isConnected())
        return std::nullopt;
    Asker sessionAsk(*session, clock, budgetMs);
    // The accessibility bus is separate from the session bus; org.a11y.Bus on the session bus
    // reports its address.
    const auto address =
        sessionAsk.call(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                        QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    if (!address || address->isEmpty() || address->first().toString().isEmpty())
        return std::nullopt;
    Bus a11y(name, [&](const QString& n) {
        return QDBusConnection::connectToBus(address->first().toString(), n);
    });
    if (!(*a11y).isConnected())
        return std::nullopt;
    Asker ask(*a11y, clock, budgetMs);

    const auto apps = ask.call(kRegistry, kRootPath, kAccessible, QStringLiteral("GetChildren"));
    if (!apps || apps->isEmpty())
        return std::nullopt;
    // The bus daemon reports the process owning each application's service name; that pid is
    // compared with the one asked for.
    for (const ObjectRef& app : readRefs(apps->first())) {
        const auto owner = ask.call(QStringLiteral("org.freedesktop.DBus"),
                                    QStringLiteral("/org/freedesktop/DBus"),
                                    QStringLiteral("org.freedesktop.DBus"),
                                    QStringLiteral("GetConnectionUnixProcessID"), {app.service});
        // Only the first application with a matching pid is searched: the loop returns after its
        // walk whether or not a caret was found.
        if (!owner || owner->isEmpty() || owner->first().toLongLong() != pid)
            continue;
        // Breadth first through what is showing, to the focused object.
        QList<ObjectRef> queue{app};
        int visited = 0;
        // The walk ends on an empty queue, after kMaxObjects objects or when the budget runs out;
        // visited == 1 means the application object itself.
        while (!queue.isEmpty() && visited++ < kMaxObjects && !ask.expired()) {
            const ObjectRef object = queue.takeFirst();
            const auto state =
                ask.call(object.service, object.path, kAccessible, QStringLiteral("GetState"));
            if (!state || state->isEmpty())
                continue;
            // The first focused object in breadth-first order decides the result, even when
            // caretOf finds no caret there.
            if (hasState(state->first(), kStateFocused))
                return caretOf(ask, object);
            // The application object itself has no showing state.
            if (visited > 1 && !hasState(state->first(), kStateShowing))
                continue;
            const auto children =
                ask.call(object.service, object.path, kAccessible, QStringLiteral("GetChildren"));
            if (children && !children->isEmpty())
                queue.append(readRefs(children->first()));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QPoint> atspiCaretOfProcess(qint64 pid, int timeoutMs) {
    // No thread is started for these inputs.
    if (pid <= 0 || timeoutMs <= 0)
        return std::nullopt;
    // A bus that hangs in its handshake must not hold the caller: the thread is left to end
    // on its own.
    auto result = std::make_shared<std::promise<std::optional<QPoint>>>();
    std::future<std::optional<QPoint>> answer = result->get_future();
    std::thread([result, pid, timeoutMs] { result->set_value(askBus(pid, timeoutMs)); }).detach();
    // The extra 50 ms lets askBus, whose own budget is timeoutMs, finish its last call; a result
    // arriving later is discarded.
    if (answer.wait_for(std::chrono::milliseconds(timeoutMs + 50)) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

} // namespace scrapwell
