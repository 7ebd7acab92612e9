// The login's reading of the router's information: what it asks, what it keeps,
// and when it reports success.
#include "api/connection/login_info.h"
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

// Keeps the verdict of the login result events and ignores events that fail the dynamic_cast, so
// the size of results tells how many reports came, not just what they said.
struct ResultListener : EventListener {
    void onEvent(IEvent* e) override
    {
        ILoginResult* r = dynamic_cast<ILoginResult*>(e);
        if (r)
            results.push_back(r->isOk());
    }
    std::vector<bool> results;
};

// Counts the call and leaves the listener uncalled, so a login in these tests moves on without
// word from the proxy and gets its data through answer().
struct LoginProxy : RecordingProxy {
    void login(const string&, const string&, EventListener*) override { ++logins; }
    int logins = 0;
};

class LoginTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        loginProxy = new LoginProxy;
        getLooper()->setProxy(loginProxy);
    }
    void TearDown() override
    {
        releaseLogin();
        loginProxy = nullptr;
        LinkTest::TearDown();
    }

    // Answers the newest request sent to the router.
    void answer(nv::message reply)
    {
        ASSERT_FALSE(loginProxy->sent.empty());
        // q refers to an element of sent, and receive can make the login append its next request
        // there. Everything needed from q is therefore copied into the reply before receive, and q
        // is not touched afterwards.
        const nv::message& q = loginProxy->sent.back();
        // The request's return path becomes the reply's destination, and the echoed request id
        // lets the handler match the reply to what it asked.
        reply.setU32Array(kTo, q.getU32Array(kFrom));
        reply.setU32(kType, 2);
        reply.setU32(kReqId, q.getU32(kReqId, 0));
        getLooper()->receive(reply);
    }

    static nv::message systemInformation()
    {
        nv::message i;
        i.setU32(0x0800000B, 0x4040);
        i.setString(0x20000015, string("HX-5009"));
        i.setString(0x20000014, string("none"));
        i.setString(0x20000011, string("arm64"));
        i.setString(0x20000017, string("hx"));
        i.setBool(0x1C, true);
        nv::message hw;
        // The features sit one level down, in a message of their own; dropping field 0x28000028
        // removes them all.
        hw.setU32Array(0x8800006D, ids({4, 5}));
        i.setMessage(0x28000028, hw);
        return i;
    }

    Reference<LoginProxy> loginProxy;
};

TEST_F(LoginTest, ReadsTheBoardThenTheCapabilitiesThenReportsSuccess)
{
    Reference<ResultListener> l(new ResultListener);
    getLogin()->login(string("admin"), string("pw"), l);
    EXPECT_EQ(1, loginProxy->logins);
    ASSERT_EQ(1u, loginProxy->sent.size());
    EXPECT_EQ(7u, loginProxy->sent[0].getU32(kCmd, 0));
    EXPECT_EQ((std::vector<unsigned int>{13, 4}), path(loginProxy->sent[0], kTo));
    // The capabilities request leaves while this reply is being handled, so sent grows from one to
    // two within the call.
    answer(systemInformation());
    ASSERT_EQ(2u, loginProxy->sent.size());
    EXPECT_EQ(5u, loginProxy->sent[1].getU32(kCmd, 0));
    EXPECT_EQ((std::vector<unsigned int>{120}), path(loginProxy->sent[1], kTo));
    // The board reply alone reports nothing; success waits for the second answer.
    EXPECT_TRUE(l->results.empty());
    answer(nv::message());  // no field 1: qsCaps 0, still success
    ASSERT_EQ(1u, l->results.size());
    EXPECT_TRUE(l->results[0]);
    EXPECT_EQ(0u, qsCaps);
    EXPECT_EQ(0x4040u, getLogin()->getPolicy());
    EXPECT_STREQ("HX-5009", boardName.c_str());
    // The board part "none" is read as no daughter board, hence the empty string.
    EXPECT_EQ(0u, daughter.length());
    ASSERT_EQ(2u, boardFeatures.size());
    EXPECT_EQ(5u, boardFeatures[1]);
    EXPECT_TRUE(hasPwd);
}

TEST_F(LoginTest, ErrorReplyKeepsTheBoardAndStillSucceeds)
{
    Reference<ResultListener> l(new ResultListener);
    getLogin()->login(string("admin"), string("pw"), l);
    answer(systemInformation());
    answer(nv::message());
    // A second login: the router refuses the information this time.
    getLogin()->clearLoggedIn();
    getLogin()->login(string("admin"), string("pw"), l);
    nv::message err;
    err.setU32(kStatus, 2);
    err.setU32(kErrno, 0xFE0002);
    // This answers the information request of the second login. The refusal makes the login go on
    // to the capabilities, which is the request the next answer() finds at the back of sent.
    answer(err);
    nv::message caps;
    caps.setU32(0x08000001, 3);
    answer(caps);
    ASSERT_EQ(2u, l->results.size());
    EXPECT_TRUE(l->results[1]);
    EXPECT_STREQ("HX-5009", boardName.c_str());
    EXPECT_EQ(3u, qsCaps);
}

TEST_F(LoginTest, HandedOverSessionReplaysTheCachedInformation)
{
    // With the information handed over, login() skips both the proxy and command 7, and goes
    // straight to command 5.
    getLogin()->setSession(string("admin"), string("pw"), systemInformation());
    Reference<ResultListener> l(new ResultListener);
    getLogin()->login(string("admin"), string("pw"), l);
    EXPECT_EQ(0, loginProxy->logins);
    ASSERT_EQ(1u, loginProxy->sent.size());  // only the capabilities
    EXPECT_EQ(5u, loginProxy->sent[0].getU32(kCmd, 0));
    answer(nv::message());
    EXPECT_EQ(1u, l->results.size());
    // Another user logs in through the session again.
    getLogin()->login(string("other"), string("pw"), l);
    EXPECT_EQ(1, loginProxy->logins);
}

TEST_F(LoginTest, DaughterBoardNoneIsExactAndFeaturesNeedTheNestedArray)
{
    Reference<ResultListener> l(new ResultListener);
    getLogin()->login(string("admin"), string("pw"), l);
    nv::message i = systemInformation();
    // The comparison is case-sensitive: "none" becomes empty, while "None" is kept as a name.
    i.setString(0x20000014, string("None"));
    i.removeItem(0x28000028);
    answer(i);
    EXPECT_STREQ("None", daughter.c_str());
    EXPECT_EQ(0u, boardFeatures.size());
}

TEST_F(LoginTest, ReplyAfterTheLoginWentFindsNoListener)
{
    Reference<ResultListener> l(new ResultListener);
    getLogin()->login(string("admin"), string("pw"), l);
    releaseLogin();
    // The proxy still holds the request, so the reply is addressed to a handler that has gone. No
    // second request and no result may follow.
    answer(systemInformation());  // must not reach the destroyed login
    EXPECT_EQ(1u, loginProxy->sent.size());
    EXPECT_TRUE(l->results.empty());
}

TEST_F(LoginTest, ReleaseGivesAFreshLogin)
{
    // An empty information message is enough to count as logged in; the state must go with the
    // released object, and the next getLogin() starts with no user.
    getLogin()->setSession(string("admin"), string("pw"), nv::message());
    EXPECT_TRUE(getLogin()->isLoggedIn());
    releaseLogin();
    EXPECT_FALSE(getLogin()->isLoggedIn());
    EXPECT_EQ(0u, getLogin()->getUser().length());
}

}  // namespace
