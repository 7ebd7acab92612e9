#pragma once
// The outcome of a login, given to the login listener.
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT ILoginResult : public IEvent {
public:
    virtual bool isNoAnswer() = 0;  // the router never answered the first step
    virtual bool isOk() = 0;
};

class RUVELO_EXPORT LoginResult : public ILoginResult {
public:
    LoginResult(bool ok, bool noAnswer) : ok(ok), noAnswer(noAnswer) {}
    bool isNoAnswer() override { return noAnswer; }
    bool isOk() override { return ok; }

private:
    bool ok;
    bool noAnswer;
};

RUVELO_EXPORT LoginResult* createLoginResult(bool ok, bool noAnswer);

// Given to the login listener before the result, when this side's answer to the
// router's challenge is out and the router's proof is awaited: the router takes its
// time over it, which the listener may use.
class RUVELO_EXPORT LoginAnswered : public IEvent {};
