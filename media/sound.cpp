// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Syrel developers

#include "sound.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

namespace media::sound {

namespace {
Server ask(std::chrono::milliseconds limit);
std::atomic<bool> g_stalled{false};
}   // namespace

// A stalled server's queue of connections fills up, and then a connection
// fails as if nobody were there: until it answers again, it stays stalled.
Server check(std::chrono::milliseconds limit)
{
    Server verdict = ask(limit);
    if (verdict == Server::Absent && g_stalled)
        verdict = Server::Stalled;
    g_stalled = verdict == Server::Stalled;
    return verdict;
}

namespace {
using Clock = std::chrono::steady_clock;

// Runs the loop until 'done' or the deadline; false at the deadline.
bool runUntil(pa_mainloop *loop, Clock::time_point deadline, const std::function<bool()> &done)
{
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0 || pa_mainloop_prepare(loop, int(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// A server that answers takes sound only once its default sink is one it
// has: PipeWire's PulseAudio service, before its session manager is up,
// names none ("@DEFAULT_SINK@") and holds every new stream until one is
// linked, and the clip with it.
Server takesSound(pa_mainloop *loop, pa_context *context, Clock::time_point deadline)
{
    struct Listing {
        std::string wanted;
        std::set<std::string> sinks;
        int pending = 2;
    } listing;
    const auto onServer = [](pa_context *, const pa_server_info *info, void *data) {
        auto *l = static_cast<Listing *>(data);
        if (info && info->default_sink_name)
            l->wanted = info->default_sink_name;
        --l->pending;
    };
    const auto onSink = [](pa_context *, const pa_sink_info *info, int eol, void *data) {
        auto *l = static_cast<Listing *>(data);
        if (eol)
            --l->pending;
        else if (info && info->name)
            l->sinks.insert(info->name);
    };
    pa_operation *ops[] = {pa_context_get_server_info(context, onServer, &listing),
                           pa_context_get_sink_info_list(context, onSink, &listing)};
    const auto running = [&ops] {
        return std::any_of(std::begin(ops), std::end(ops),
                           [](pa_operation *op) { return op && pa_operation_get_state(op) == PA_OPERATION_RUNNING; });
    };
    const auto over = [&] { return listing.pending == 0 || !running(); };
    const bool listed = runUntil(loop, deadline, over) && listing.pending == 0;
    for (pa_operation *op : ops)
        if (op) {
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                pa_operation_cancel(op);
            pa_operation_unref(op);
        }
    return listed && listing.sinks.count(listing.wanted) ? Server::Answers : Server::Stalled;
}

Server ask(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return Server::Absent;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Syrel");
    Server verdict = Server::Absent;
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto settled = [context] {
            const pa_context_state_t state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        };
        if (!runUntil(loop, deadline, settled))
            verdict = Server::Stalled;
        else if (pa_context_get_state(context) == PA_CONTEXT_READY)
            verdict = takesSound(loop, context, deadline);
        else   // refused or gone: nobody is there; one that stops answering half way is as good as stalled
            verdict = pa_context_errno(context) == PA_ERR_TIMEOUT ? Server::Stalled : Server::Absent;
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return verdict;
}
}   // namespace

namespace {
// No server: the card itself.  autoaudiosink would go on to JACK, OpenAL
// and OSS, each loading libraries of its own into the player, for outputs
// a desktop without a sound server does not have either.  Tried as
// autoaudiosink tries: it must open.
GstElement *soundCard()
{
    GstElement *alsa = gst_element_factory_make("alsasink", nullptr);
    if (!alsa)
        return nullptr;
    gst_object_ref_sink(alsa);
    const bool opens = gst_element_set_state(alsa, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(alsa, GST_STATE_NULL);
    if (opens)
        return alsa;
    gst_object_unref(alsa);
    return nullptr;
}
// The sound server's sink, named the way mixers show a stream: the
// program, its icon, and a video's sound (the role that mixers and
// policies treat as a film's, not music's).
GstElement *serverSink(const Names &names)
{
    GstElement *pulse = gst_element_factory_make("pulsesink", nullptr);
    if (!pulse) {
        GstElement *any = gst_element_factory_make("autoaudiosink", nullptr);
        return any ? GST_ELEMENT(gst_object_ref_sink(any)) : nullptr;
    }
    gst_object_ref_sink(pulse);
    GstStructure *props = gst_structure_new("props", "media.role", G_TYPE_STRING, "video", nullptr);
    if (!names.desktopId.empty())
        gst_structure_set(props, "application.id", G_TYPE_STRING, names.desktopId.c_str(), "application.icon_name",
                          G_TYPE_STRING, names.desktopId.c_str(), nullptr);
    g_object_set(pulse, "stream-properties", props, nullptr);
    gst_structure_free(props);
    if (!names.program.empty())
        g_object_set(pulse, "client-name", names.program.c_str(), nullptr);
    return pulse;
}

// The stream's name is the title the sink is told: the clip's own name,
// told once the first sound goes out, after whatever title the file
// carries.
GstPadProbeReturn nameClip(GstPad *pad, GstPadProbeInfo *, gpointer title)
{
    GstTagList *tags = gst_tag_list_new(GST_TAG_TITLE, static_cast<std::string *>(title)->c_str(), nullptr);
    gst_tag_list_set_scope(tags, GST_TAG_SCOPE_STREAM);
    gst_pad_push_event(pad, gst_event_new_tag(tags));
    return GST_PAD_PROBE_REMOVE;
}
}   // namespace

GstElement *makeSink(bool &silent, Server server, GstElement **volume, const Names &names)
{
    auto owned = [](const char *factory) {
        GstElement *e = gst_element_factory_make(factory, nullptr);
        return e ? GST_ELEMENT(gst_object_ref_sink(e)) : nullptr;
    };
    GstElement *sink = nullptr;
    if (!silent)
        sink = server == Server::Answers ? serverSink(names) : soundCard();
    if (!sink) {
        silent = true;
        sink = owned("fakesink");
    }
    GstElement *level = owned("volume");
    if (!sink || !level) {
        for (GstElement *e : {sink, level})
            if (e)
                gst_object_unref(e);
        *volume = nullptr;
        return nullptr;
    }
    if (silent)
        g_object_set(sink, "sync", TRUE, nullptr);
    GstElement *bin = gst_bin_new("sound");
    gst_bin_add_many(GST_BIN(bin), level, sink, nullptr);
    gst_element_link(level, sink);
    GstPad *pad = gst_element_get_static_pad(level, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    gst_object_unref(level);   // the bin holds them now
    gst_object_unref(sink);
    if (!names.clip.empty()) {
        GstPad *out = gst_element_get_static_pad(level, "src");
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, nameClip, new std::string(names.clip),
                          [](gpointer title) { delete static_cast<std::string *>(title); });
        gst_object_unref(out);
    }
    *volume = level;
    return bin;
}

}   // namespace media::sound
