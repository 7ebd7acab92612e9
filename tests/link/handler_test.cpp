// Message handlers: request numbering, pending replies and their time-outs,
// subscriptions, replies, and how arriving messages are sorted.
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

// A path ends at 0xFFFFFFFF, which is not part of it: the message sent carries just 13, 4.
const uint32_t kToRouter[] = {13, 4, 0xFFFFFFFF};

class HandlerTest : public LinkTest {};

TEST_F(HandlerTest, RequestIdsCountFromOneAndStampTheMessage)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message a, b;
    // Both ways of sending draw on the same counter, so the second call gets 2 although it goes
    // through another method.
    EXPECT_EQ(1u, h->requestCmd(7, kToRouter, a));
    EXPECT_EQ(2u, h->request(13, b));
    ASSERT_EQ(2u, proxy->sent.size());
    const nv::message& m = proxy->sent[0];
    EXPECT_EQ(1u, m.getU32(kReqId, 0));
    EXPECT_TRUE(m.getBool(kReplyExp, false));
    EXPECT_EQ(7u, m.getU32(kCmd, 0));
    EXPECT_EQ((std::vector<unsigned int>{13, 4}), path(m, kTo));
    // The return path is written by the handler, ending in its own id, so that the answer can find
    // its way back to it.
    EXPECT_EQ((std::vector<unsigned int>{0, h->getId()}), path(m, kFrom));
}

TEST_F(HandlerTest, MissingReplyEndsInTheSyntheticTimeoutReply)
{
    RecordingHooks hooks;
    Reference<IHandler> h(createHandler(&hooks, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    h->request(kToRouter, m, l, 5000);
    // One millisecond short of the limit nothing may happen; the timer is due at exactly 5000.
    advanceFakeTime(4999);
    EXPECT_TRUE(l->got.empty());
    advanceFakeTime(1);
    ASSERT_EQ(1u, l->got.size());
    nv::message& r = l->got[0];
    uint32_t code = 0;
    EXPECT_TRUE(isError(r, &code, nullptr));
    EXPECT_EQ(kErrorTimeout, code);
    // Exactly SYS_STATUS and SYS_ERRNO: no type, no request id.
    EXPECT_FALSE(r.hasU32(kType));
    EXPECT_FALSE(r.hasU32(kReqId));
    // The count catches any further field, beyond the two that the checks above rule out by name.
    EXPECT_EQ(2u, r.count());
    // A reply that comes after the time-out finds no entry.
    nv::message late;
    late.setU32(kType, 2);
    late.setU32(kReqId, 1);
    h->receive(late);
    EXPECT_EQ(1u, l->got.size());
    // Across the time-out and the late reply, the hooks hear of request 1 exactly once.
    ASSERT_EQ(1u, hooks.replyIds.size());
    EXPECT_EQ(1u, hooks.replyIds[0]);
    EXPECT_EQ(0u, fakeTimerCount());
}

TEST_F(HandlerTest, ReplyReachesTheWaitingListenerAndStopsItsTimer)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    h->request(kToRouter, m, l, 5000);
    // This request, number 2, stays pending to the end of the test. It adds no timer, which is why
    // the count is 1 and why the long wait further down brings no second message.
    h->request(kToRouter, m, l, 0);  // no timer: waits for ever
    EXPECT_EQ(1u, fakeTimerCount());
    nv::message r;
    r.setU32(kType, 2);
    r.setU32(kReqId, 1);
    r.setU32(0x08000001, 42);
    h->receive(r);
    ASSERT_EQ(1u, l->got.size());
    EXPECT_EQ(42u, l->got[0].getU32(0x08000001, 0));
    EXPECT_EQ(0u, fakeTimerCount());
    advanceFakeTime(100000);
    EXPECT_EQ(1u, l->got.size());
    // A reply without a request id is dropped.
    nv::message noId;
    noId.setU32(kType, 2);
    // Request 2 is still waiting on the same listener, so a reply wrongly matched to a pending
    // entry would show up here as a second message.
    h->receive(noId);
    EXPECT_EQ(1u, l->got.size());
}

TEST_F(HandlerTest, CancelRemovesOnlyTheLowestPendingOfTheListener)
{
    RecordingHooks hooks;
    Reference<IHandler> h(createHandler(&hooks, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    h->request(kToRouter, m, l, 1000);
    h->request(kToRouter, m, l, 1000);
    // Both requests belong to one listener, and cancel withdraws just one of them: one timer
    // stays, and one time-out reply arrives.
    h->cancel(l);
    EXPECT_EQ(1u, fakeTimerCount());
    advanceFakeTime(1000);
    EXPECT_EQ(1u, l->got.size());  // only the second one timed out
    // cancelAll withdraws every one of the listener's, and no other listener's.
    Reference<RecordingListener> other(new RecordingListener);
    // The other listener's request lies between the two of l, so cancelAll has to pass over an
    // entry and go on looking, not stop at the first that differs.
    h->request(kToRouter, m, l, 1000);
    h->request(kToRouter, m, other, 1000);
    h->request(kToRouter, m, l, 1000);
    h->cancelAll(l);
    EXPECT_EQ(1u, fakeTimerCount());
    advanceFakeTime(1000);
    EXPECT_EQ(1u, l->got.size());
    EXPECT_EQ(1u, other->got.size());
}

TEST_F(HandlerTest, DestroyingAHandlerLeavesNoTimer)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    h->request(kToRouter, m, l, 1000);
    EXPECT_EQ(1u, fakeTimerCount());
    // The handler goes while its request is pending. Its timer must go with it, and the listener
    // gets no time-out reply for the request.
    h = nullptr;
    EXPECT_EQ(0u, fakeTimerCount());
    advanceFakeTime(2000);
    EXPECT_TRUE(l->got.empty());
}

TEST_F(HandlerTest, NotificationsGoToTheSubscriberThenToTheHooks)
{
    RecordingHooks hooks;
    Reference<IHandler> h(createHandler(&hooks, 0xFFFFFFFF));
    Reference<RecordingListener> sub(new RecordingListener), other(new RecordingListener);
    nv::message s;
    EXPECT_TRUE(h->subscribe(sub, kToRouter, s));
    EXPECT_EQ(kCmdSubscribe, proxy->sent.back().getU32(kCmd, 0));
    nv::message again;
    // A handler has one subscriber at a time. The second attempt is refused before anything is
    // sent, so the count of sent messages stays at 1.
    EXPECT_FALSE(h->subscribe(other, kToRouter, again));
    EXPECT_EQ(1u, proxy->sent.size());
    nv::message n;
    n.setU32(kCmd, kCmdNotify);
    // One notification is delivered twice, to the subscriber and to the hooks.
    h->receive(n);
    EXPECT_EQ(1u, sub->got.size());
    EXPECT_EQ(1u, hooks.requests.size());
    nv::message u;
    // Only the current subscriber can end the subscription; a refused attempt leaves it in place,
    // as the next call shows by succeeding.
    EXPECT_FALSE(h->unsubscribe(other, kToRouter, u));
    EXPECT_TRUE(h->unsubscribe(sub, kToRouter, u));
    EXPECT_EQ(kCmdUnsubscribe, proxy->sent.back().getU32(kCmd, 0));
    EXPECT_FALSE(h->isSubscribed());
    // With no subscriber left the same notification still reaches the hooks, so their count goes
    // to 2 while the subscriber's stays at 1.
    h->receive(n);
    EXPECT_EQ(1u, sub->got.size());
    EXPECT_EQ(2u, hooks.requests.size());
}

TEST_F(HandlerTest, ReplyGoesBackAlongTheReturnPathOnlyWhenExpected)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    struct Case {
        std::vector<unsigned int> from;
        bool replyExp;
        bool sent;
    } cases[] = {
        {{13, 4, 0, 9}, true, true},
        {{13, 4}, false, false},         // no reply expected
        {{0xFFFFFFFF, 4}, true, false},  // return path begins with "nobody"
        {{}, true, false},               // no return path
    };
    for (const Case& c : cases) {
        proxy->sent.clear();
        nv::message q;
        // With an empty list the field is left out altogether, so the last case covers a request
        // without a return path and not one with an empty array.
        if (!c.from.empty())
            q.setU32Array(kFrom, vector<unsigned int>(c.from.data(), c.from.data() + c.from.size()));
        if (c.replyExp)
            q.setBool(kReplyExp, true);
        // The id is set in each case, so it cannot be what decides whether a reply goes out. When
        // one does, it carries this 77 back, and the request's return path becomes its
        // destination.
        q.setU32(kReqId, 77);
        nv::message r;
        h->reply(q, r);
        EXPECT_EQ(c.sent ? 1u : 0u, proxy->sent.size());
        if (c.sent) {
            const nv::message& out = proxy->sent[0];
            EXPECT_EQ(2u, out.getU32(kType, 0));
            EXPECT_EQ(77u, out.getU32(kReqId, 0));
            EXPECT_EQ((std::vector<unsigned int>{13, 4, 0, 9}), path(out, kTo));
        }
    }
}

TEST_F(HandlerTest, RouterMessagesAreDroppedWithoutAConnection)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    releaseConnection();
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    // The message is dropped but the request is still registered with its timer, so a caller gets
    // its answer through the usual time-out and needs no special case for a lost link.
    h->request(kToRouter, m, l, 1000);
    EXPECT_TRUE(proxy->sent.empty());
    advanceFakeTime(1000);
    EXPECT_EQ(1u, l->got.size());  // still ends in the time-out reply
}

TEST(IsError, StatusDecides)
{
    nv::message ok;
    EXPECT_FALSE(isError(ok, nullptr, nullptr));
    nv::message bare;
    bare.setU32(linkid::kStatus, 2);
    // Both outputs start with other values to prove that they are overwritten: with a status
    // alone, the code becomes 0 and the text empty.
    uint32_t code = 5;
    string text("x");
    EXPECT_TRUE(isError(bare, &code, &text));
    EXPECT_EQ(0u, code);
    EXPECT_EQ(0u, text.length());
}

}  // namespace
