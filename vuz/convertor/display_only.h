#pragma once
// Base of the display-only kinds: parse does nothing and check always answers false, so
// an editor bound to them can never commit; setDefault does nothing.
#include "vuz/convertor/convertor.h"

class RUVELO_EXPORT DisplayOnlyConvertor : public IConvertor {
public:
    ~DisplayOnlyConvertor() override;
    void parse(void* value, const string& text) override;
    bool check(const string& text) override;
    void setDefault(void* value) override;
    IEventSource* changeSource() override;
};
