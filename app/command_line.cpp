/*
 * Fills the start message from the program's arguments in one pass from left to right. Options are
 * tried first, then a pending relay value, and what is left counts as a positional: address,
 * login, password, session. Help and an unknown argument end the pass at once with a text for the
 * caller, and the start message keeps what was set before.
 */
#include "app/command_line.h"

#include "app/start_ids.h"

string usageLine()
{
    string s("usage: ruvelo ");
    s.append("[--relvo <relvo>] ");
    s.append("[<connect-to> [<login> [<password> [<session>]]]]");
    return s;
}

CommandLineResult parseArguments(const vector<string>& args, nv::message& start, ICommandLineHost& host)
{
    CommandLineResult result{COMMAND_LINE_GO, string()};
    uint32_t positional = 0;
    bool relayNext = false;
    for (uint32_t i = 0; i < args.size(); ++i) {
        const string& a = args[i];
        if (a == "--") {
            vector<string> files;
            for (uint32_t k = i + 1; k < args.size(); ++k)
                files.push_back(args[k]);
            // No file after "--" leaves the packages of the router in charge.
            if (!files.empty())
                start.setStringArray(START_DESCRIPTOR_FILES, files);
            break;
        }
        if (a == "-") {
            // The whole message is replaced: settings from arguments before the "-" are lost,
            // later ones are laid over it.
            start = host.readHandoff();
            continue;
        }
        if (a == "--help" || a == "-?" || a == "-h") {
            result.outcome = COMMAND_LINE_HELP;
            result.text = usageLine();
            return result;
        }
        if (a == "--nosecure") {
            start.setBool(START_SECURE, false);
            continue;
        }
        if (a == "--relvo") {
            relayNext = true;
            continue;
        }
        if (relayNext) {
            relayNext = false;
            nv::message agent;
            agent.setString(START_CONNECT_TO, a);
            start.setMessage(START_RELAY_AGENT, agent);
            continue;
        }
        if (positional == 4) {
            result.outcome = COMMAND_LINE_UNKNOWN;
            result.text = string("unknown argument - ");
            result.text.append(a);
            return result;
        }
        if (positional == 0) {
            string full;
            if (host.openExisting(a, &full)) {
                // An address-list file; the next positional is again the address.
                if (!full.empty())
                    start.setString(START_ADDRESS_FILE, full);
                continue;
            }
            start.setString(START_CONNECT_TO, a);
            positional = 1;
            continue;
        }
        static const uint32_t keys[3] = {START_LOGIN, START_PASSWORD, START_SESSION};
        // positional is 1 to 3 here, so the index stays within keys; after the session it is 4 and
        // one more argument is refused.
        start.setString(keys[positional - 1], a);
        ++positional;
    }
    return result;
}
