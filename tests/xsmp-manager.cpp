// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

// A session manager as the desktop's would be, on the X Session Management
// Protocol's own library: prints the address to put in SESSION_MANAGER,
// takes the first client that registers (prints "registered"), and once a
// line comes on its input asks it to save itself as a logout does, prints
// what it saved (one "NAME=value" a line, list values joined by spaces),
// then tells it to die and prints "die".  Ends when the client has gone,
// or after 120 s.
//   xsmp-manager

#include <X11/Xlib.h>   // Status, Bool
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <vector>

namespace {
bool g_gone = false;
int g_clients = 0;
SmsConn g_client = nullptr;

Status registerClient(SmsConn conn, SmPointer, char *previousId)
{
    std::free(previousId);
    char *id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    std::printf("registered\n");
    std::fflush(stdout);
    g_client = conn;
    return 1;
}

void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i) {
        std::string value;
        for (int v = 0; v < props[i]->num_vals; ++v) {
            const SmPropValue &pv = props[i]->vals[v];
            if (!value.empty())
                value += ' ';
            if (std::strcmp(props[i]->type, SmCARD8) == 0)
                value += std::to_string(int(static_cast<unsigned char *>(pv.value)[0]));
            else
                value.append(static_cast<char *>(pv.value), size_t(pv.length));
        }
        std::printf("%s=%s\n", props[i]->name, value.c_str());
        SmFreeProperty(props[i]);
    }
    std::free(props);
    std::fflush(stdout);
}

void saveYourselfDone(SmsConn conn, SmPointer, Bool success)
{
    std::printf("saved %s\ndie\n", success ? "ok" : "failed");
    std::fflush(stdout);
    SmsDie(conn);
}

void closeConnection(SmsConn conn, SmPointer, int count, char **reasons)
{
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    g_gone = true;
}

void ignoreInteract(SmsConn, SmPointer, int) {}
void ignoreInteractDone(SmsConn, SmPointer, Bool) {}
void ignoreSaveRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void ignorePhase2(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
void ignoreDelete(SmsConn, SmPointer, int, char **) {}
void ignoreGet(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status newClient(SmsConn, SmPointer, unsigned long *mask, SmsCallbacks *cb, char **)
{
    if (g_clients++ > 0)
        return 0;   // one client is all this manager looks at
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client.callback = registerClient;
    cb->interact_request.callback = ignoreInteract;
    cb->interact_done.callback = ignoreInteractDone;
    cb->save_yourself_request.callback = ignoreSaveRequest;
    cb->save_yourself_phase2_request.callback = ignorePhase2;
    cb->save_yourself_done.callback = saveYourselfDone;
    cb->close_connection.callback = closeConnection;
    cb->set_properties.callback = setProperties;
    cb->delete_properties.callback = ignoreDelete;
    cb->get_properties.callback = ignoreGet;
    return 1;
}

Bool anyHost(char *) { return True; }   // a private test address: no cookies
}   // namespace

int main()
{
    char error[256];
    if (!SmsInitialize("syrel-test", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "xsmp-manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "xsmp-manager: %s\n", error);
        return 1;
    }
    std::vector<IceConn> conns;
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char *address = IceComposeNetworkIdList(count, listeners);
    std::printf("SESSION_MANAGER=%s\n", address);
    std::fflush(stdout);
    std::free(address);
    const time_t until = std::time(nullptr) + 120;
    bool asked = false;
    while (!g_gone && std::time(nullptr) < until) {
        std::vector<pollfd> fds{{0, g_client && !asked ? short(POLLIN) : short(0), 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn c : conns)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 500) <= 0)
            continue;
        if (fds[0].revents && g_client) {
            // Logging out: save, and then the session ends.
            char line[64];
            asked = true;
            if (!std::fgets(line, sizeof line, stdin))
                std::printf("no more input\n");
            SmsSaveYourself(g_client, SmSaveLocal, True, SmInteractStyleNone, False);
        }
        for (int i = 0; i < count; ++i)
            if (fds[size_t(i) + 1].revents & POLLIN) {
                IceAcceptStatus status;
                if (IceConn c = IceAcceptConnection(listeners[i], &status))
                    conns.push_back(c);
            }
        for (size_t i = 0; i < conns.size(); ++i)
            if (fds[size_t(count) + 1 + i].revents & (POLLIN | POLLHUP)) {
                if (IceProcessMessages(conns[i], nullptr, nullptr) == IceProcessMessagesConnectionClosed) {
                    g_gone = g_gone || g_clients > 0;
                    conns.erase(conns.begin() + long(i));
                    break;
                }
            }
    }
    IceFreeListenObjs(count, listeners);
    return g_gone ? 0 : 1;
}
