#pragma once
// Asking the browser in front for its page address (the "WWW_GetWindowInfo" conversation).
// Linux has no such service: there the conversation never opens and the browsers' clipboard
// formats carry the address instead.

#include <QString>
#include <functional>

namespace scrapwell {

class BrowserInquiry {
public:
    using ReplyHandler = std::function<void(const QString& reply)>;

    virtual ~BrowserInquiry() = default;

    // Where replies to request() go, later, on the GUI thread.
    virtual void setReplyHandler(ReplyHandler handler) = 0;
    // Opens a conversation with service ("Iexplore", "Netscape", "Opera") on topic; false
    // when nobody answers.
    virtual bool openConversation(const QString& service, const QString& topic) = 0;
    // Requests item as text in the open conversation; false when the request cannot be made.
    virtual bool request(const QString& item) = 0;
    // Closes every open conversation.
    virtual void closeConversations() = 0;
};

// No browser answers: the inquiry of a desktop without the service.
class EmptyBrowserInquiry : public BrowserInquiry {
public:
    void setReplyHandler(ReplyHandler) override {}
    bool openConversation(const QString&, const QString&) override { return false; }
    bool request(const QString&) override { return false; }
    void closeConversations() override {}
};

} // namespace scrapwell
