#pragma once
// The browser inquiry for tests: the test names the services that answer and delivers their
// replies when it wants; every call is recorded.

#include "platform/browserinquiry.h"

#include <QStringList>

namespace scrapwell {

class FakeBrowserInquiry : public BrowserInquiry {
public:
    // Services whose conversation opens.
    void setAnsweringServices(const QStringList& services) { answering_ = services; }
    void setRequestsFail(bool fail) { requestsFail_ = fail; }
    // Hands reply to the reply handler, as a browser's answer arriving later would.
    void deliverReply(const QString& reply) {
        if (handler_)
            handler_(reply);
    }

    // "open SERVICE TOPIC", "request ITEM", "close", in order.
    const QStringList& calls() const { return calls_; }
    bool conversationOpen() const { return open_; }

    void setReplyHandler(ReplyHandler handler) override { handler_ = std::move(handler); }
    bool openConversation(const QString& service, const QString& topic) override {
        calls_.append(QStringLiteral("open %1 %2").arg(service, topic));
        open_ = answering_.contains(service);
        return open_;
    }
    bool request(const QString& item) override {
        calls_.append(QStringLiteral("request %1").arg(item));
        return open_ && !requestsFail_;
    }
    void closeConversations() override {
        calls_.append(QStringLiteral("close"));
        open_ = false;
    }

private:
    QStringList answering_;
    bool requestsFail_ = false;
    bool open_ = false;
    ReplyHandler handler_;
    QStringList calls_;
};

} // namespace scrapwell
