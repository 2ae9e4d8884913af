#include "platform/PortalScreenCast.h"

#include "platform/Exceptions.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QFileInfo>
#include <QObject>
#include <QVariantMap>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstdlib>

const char* const kNoWaylandPortalMessage =
    "Screen recording on Wayland needs xdg-desktop-portal and a backend for this desktop (GNOME, KDE or wlroots)";

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Bit masks of the ScreenCast interface.
constexpr uint kSourceMonitor = 1;
constexpr uint kSourceWindow = 2;
constexpr uint kCursorHidden = 1;
constexpr uint kCursorEmbedded = 2;
// The interface version that brought cursor modes.
constexpr uint kCursorModesVersion = 2;

// The codes a request's Response carries.
constexpr uint kResponseSuccess = 0;
constexpr uint kResponseCancelled = 1;

// Calls that answer at once (the answers to the user's choices come later, as signals).
constexpr int kCallTimeoutMs = 25000;
// How often a wait for the user's choice looks at its answer and handles the thread's events.
constexpr auto kWaitStep = std::chrono::milliseconds(10);

// Tells apart the connections of several sessions in one process.
std::atomic<int> connectionCount{0};
std::atomic<int> tokenCount{0};

// The session bus of this login: named by the environment, or at its usual place.
QString SessionBusAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return QString::fromLocal8Bit(address);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && QFileInfo::exists(QString::fromLocal8Bit(runtime) + "/bus")) {
        return "unix:path=" + QString::fromLocal8Bit(runtime) + "/bus";
    }
    return {};
}

}  // namespace

// The portal's answer to one request, and whether the portal left the bus meanwhile.
struct TPortalAnswerState {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Answered = false;
    uint Code = 0;
    QVariantMap Results;
    bool PortalGone = false;
};

// Receives the answer. It lives on Qt's own D-Bus thread, which delivers signals whether or not
// the program has a Qt application and the calling thread an event loop (Qt hands signals to a
// thread without either to no one).
class TPortalAnswer : public QObject {
    Q_OBJECT
public:
    explicit TPortalAnswer(std::shared_ptr<TPortalAnswerState> state) : state_(std::move(state)) {}

public slots:
    void Response(uint code, const QVariantMap& results)
    {
        std::lock_guard<std::mutex> lock(state_->Mutex);
        state_->Answered = true;
        state_->Code = code;
        state_->Results = results;
        state_->Changed.notify_all();
    }
    void NameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
    {
        if (newOwner.isEmpty()) {
            std::lock_guard<std::mutex> lock(state_->Mutex);
            state_->PortalGone = true;
            state_->Changed.notify_all();
        }
    }

private:
    std::shared_ptr<TPortalAnswerState> state_;
};

struct TPortalScreenCast::TConversation {
    QDBusConnection Bus{QString()};
    QString BusName;
    QString Session;
    TPortalStream Stream;

    TConversation();
    ~TConversation();

    QDBusMessage Call(const QString& method, const QVariantList& arguments);
    // Sends a request and waits for the portal's Response to it; returns its results.
    QVariantMap Request(const QString& method, QVariantList arguments, QVariantMap options);
    void ListenForResponse(TPortalAnswer* answer, const QString& path, bool on);
    void WatchPortal(TPortalAnswer* answer, bool on);
    void Wait(TPortalAnswerState& answer) const;
    uint Property(const QString& name) const;
    static QString Token();
    QString RequestPath(const QString& token) const;
    void CreateSession();
    void SelectSources(TPortalSourceKind kind, TPortalCursor cursor);
    void Start();
};

TPortalScreenCast::TConversation::TConversation()
{
    const QString address = SessionBusAddress();
    if (address.isEmpty()) {
        throw EPlatformError(kNoWaylandPortalMessage);
    }
    BusName = QStringLiteral("flipvane-screencast-%1").arg(++connectionCount);
    Bus = QDBusConnection::connectToBus(address, BusName);
    if (!Bus.isConnected()) {
        QDBusConnection::disconnectFromBus(BusName);
        throw EPlatformError(kNoWaylandPortalMessage);
    }
}

TPortalScreenCast::TConversation::~TConversation()
{
    if (!Session.isEmpty()) {
        // Ending the session is what stops the desktop's casting (and its "recording" indicator).
        Bus.call(QDBusMessage::createMethodCall(kPortalService, Session, kSessionInterface, QStringLiteral("Close")),
                 QDBus::Block, kCallTimeoutMs);
    }
    QDBusConnection::disconnectFromBus(BusName);
}

QString TPortalScreenCast::TConversation::Token()
{
    return QStringLiteral("flipvane%1").arg(++tokenCount);
}

// Where the portal will put the request with this token: the caller's unique bus name without
// its colon, dots made underscores. Knowing it before calling lets the answer be listened for
// before it can come.
QString TPortalScreenCast::TConversation::RequestPath(const QString& token) const
{
    QString sender = Bus.baseService();
    sender.remove(0, 1).replace('.', '_');
    return kPortalPath + "/request/" + sender + "/" + token;
}

void TPortalScreenCast::TConversation::ListenForResponse(TPortalAnswer* answer, const QString& path, bool on)
{
    const QString response = QStringLiteral("Response");
    const char* slot = SLOT(Response(uint, QVariantMap));
    if (on) {
        Bus.connect(QString(), path, kRequestInterface, response, answer, slot);
    } else {
        Bus.disconnect(QString(), path, kRequestInterface, response, answer, slot);
    }
}

void TPortalScreenCast::TConversation::WatchPortal(TPortalAnswer* answer, bool on)
{
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    const QString ownerChanged = QStringLiteral("NameOwnerChanged");
    const char* slot = SLOT(NameOwnerChanged(QString, QString, QString));
    if (on) {
        Bus.connect(bus, busPath, bus, ownerChanged, {kPortalService}, QString(), answer, slot);
    } else {
        Bus.disconnect(bus, busPath, bus, ownerChanged, {kPortalService}, QString(), answer, slot);
    }
}

// The user may take long over the dialog: a thread with an event loop (the editor's window) keeps
// handling its events meanwhile.
void TPortalScreenCast::TConversation::Wait(TPortalAnswerState& answer) const
{
    const bool handleEvents = QCoreApplication::instance() != nullptr && QAbstractEventDispatcher::instance() != nullptr;
    std::unique_lock<std::mutex> lock(answer.Mutex);
    while (!answer.Answered && !answer.PortalGone && Bus.isConnected()) {
        answer.Changed.wait_for(lock, kWaitStep);
        if (handleEvents) {
            lock.unlock();
            QCoreApplication::processEvents();
            lock.lock();
        }
    }
}

QDBusMessage TPortalScreenCast::TConversation::Call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCastInterface, method);
    call.setArguments(arguments);
    return Bus.call(call, QDBus::Block, kCallTimeoutMs);
}

namespace {

[[noreturn]] void ThrowCallError(const QDBusMessage& reply)
{
    // No portal on the bus, or one without a ScreenCast backend for this desktop.
    const QDBusError::ErrorType missing[] = {QDBusError::ServiceUnknown, QDBusError::UnknownObject,
                                             QDBusError::UnknownInterface, QDBusError::UnknownMethod,
                                             QDBusError::NoServer, QDBusError::Disconnected};
    const QDBusError::ErrorType error = QDBusError(reply).type();
    for (const QDBusError::ErrorType kind : missing) {
        if (error == kind) {
            throw EPlatformError(kNoWaylandPortalMessage);
        }
    }
    throw EPlatformError("The desktop portal could not record the screen: " + reply.errorMessage().toStdString());
}

}  // namespace

QVariantMap TPortalScreenCast::TConversation::Request(const QString& method, QVariantList arguments, QVariantMap options)
{
    const QString token = Token();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    const QString predicted = RequestPath(token);
    auto state = std::make_shared<TPortalAnswerState>();
    auto answer = std::make_unique<TPortalAnswer>(state);
    if (QDBusConnectionInterface* busInterface = Bus.interface()) {
        answer->moveToThread(busInterface->thread());
    }
    WatchPortal(answer.get(), true);
    ListenForResponse(answer.get(), predicted, true);
    const QDBusMessage reply = Call(method, arguments);
    QString handle = predicted;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        handle = qvariant_cast<QDBusObjectPath>(reply.arguments().first()).path();
        // Portals older than the handle_token option choose the path themselves.
        if (handle != predicted) {
            ListenForResponse(answer.get(), handle, true);
        }
        Wait(*state);
    }
    ListenForResponse(answer.get(), predicted, false);
    if (handle != predicted) {
        ListenForResponse(answer.get(), handle, false);
    }
    WatchPortal(answer.get(), false);
    // Disconnecting went through Qt's D-Bus thread, which has therefore finished any delivery to
    // the receiver; answers still queued for it go with it. (It can not go on that thread: Qt
    // waits there for its own thread when a receiver goes.)
    answer.reset();
    std::lock_guard<std::mutex> lock(state->Mutex);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ThrowCallError(reply);
    }
    if (!state->Answered) {
        throw EPlatformError("The desktop portal went away before it started the screen recording");
    }
    if (state->Code == kResponseCancelled) {
        throw EPlatformError("The screen recording was cancelled in the desktop's sharing dialog");
    }
    if (state->Code != kResponseSuccess) {
        throw EPlatformError("The desktop portal refused to record the screen");
    }
    return state->Results;
}

// A property of the ScreenCast interface; 0 when the portal does not have it.
uint TPortalScreenCast::TConversation::Property(const QString& name) const
{
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({kScreenCastInterface, name});
    const QDBusMessage reply = Bus.call(get, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return 0;
    }
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toUInt();
}

void TPortalScreenCast::TConversation::CreateSession()
{
    QVariantMap options{{QStringLiteral("session_handle_token"), Token()}};
    const QVariantMap results = Request(QStringLiteral("CreateSession"), {}, options);
    Session = results.value(QStringLiteral("session_handle")).toString();
    if (Session.isEmpty()) {
        throw EPlatformError("The desktop portal made no screen-cast session");
    }
}

void TPortalScreenCast::TConversation::SelectSources(TPortalSourceKind kind, TPortalCursor cursor)
{
    QVariantMap options{{QStringLiteral("types"), kind == TPortalSourceKind::Window ? kSourceWindow : kSourceMonitor},
                        {QStringLiteral("multiple"), false}};
    // A portal without the wanted cursor mode records with its own default rather than not at all.
    const uint wanted = cursor == TPortalCursor::Embedded ? kCursorEmbedded : kCursorHidden;
    if (Property(QStringLiteral("version")) >= kCursorModesVersion && (Property(QStringLiteral("AvailableCursorModes")) & wanted) != 0) {
        options.insert(QStringLiteral("cursor_mode"), wanted);
    }
    Request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(Session))}, options);
}

namespace {

// The first stream of the Start response's a(ua{sv}).
TPortalStream FirstStream(const QVariant& streams)
{
    TPortalStream first;
    bool found = false;
    const QDBusArgument list = qvariant_cast<QDBusArgument>(streams);
    if (list.currentType() != QDBusArgument::ArrayType) {
        throw EPlatformError("The desktop portal started no screen-cast stream");
    }
    list.beginArray();
    while (!list.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        list.beginStructure();
        list >> node >> properties;
        list.endStructure();
        if (!found) {
            found = true;
            first.Node = node;
            const QVariant size = properties.value(QStringLiteral("size"));
            if (size.canConvert<QDBusArgument>()) {
                const QDBusArgument pair = qvariant_cast<QDBusArgument>(size);
                pair.beginStructure();
                pair >> first.Width >> first.Height;
                pair.endStructure();
            }
        }
    }
    list.endArray();
    if (!found) {
        throw EPlatformError("The desktop portal started no screen-cast stream");
    }
    return first;
}

}  // namespace

void TPortalScreenCast::TConversation::Start()
{
    // No parent window: the dialog belongs to no window of ours that the portal could know.
    const QVariantMap results =
        Request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(Session)), QString()}, {});
    Stream = FirstStream(results.value(QStringLiteral("streams")));
}

TPortalScreenCast::TPortalScreenCast(TPortalSourceKind kind, TPortalCursor cursor)
    : conversation_(std::make_unique<TConversation>())
{
    conversation_->CreateSession();
    conversation_->SelectSources(kind, cursor);
    conversation_->Start();
}

TPortalScreenCast::~TPortalScreenCast() = default;

const TPortalStream& TPortalScreenCast::Stream() const
{
    return conversation_->Stream;
}

int TPortalScreenCast::OpenPipeWireRemote()
{
    const QDBusMessage reply = conversation_->Call(QStringLiteral("OpenPipeWireRemote"),
                                                   {QVariant::fromValue(QDBusObjectPath(conversation_->Session)), QVariantMap()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        throw EPlatformError("The desktop portal gave no connection to PipeWire: " + reply.errorMessage().toStdString());
    }
    const auto remote = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
    // The message's descriptor closes with it; PipeWire takes one of its own.
    const int fd = remote.isValid() ? fcntl(remote.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0) {
        throw EPlatformError("The desktop portal gave no connection to PipeWire");
    }
    return fd;
}

#include "PortalScreenCast.moc"
