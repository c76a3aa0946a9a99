// The GLib owner family (brinn/glib_ptr.h) for the shell, with the reference
// counts of the libsoup and WebKit types the shell holds.
#pragma once

#include <brinn/glib_ptr.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace brinn {

template <>
struct GRefTraits<SoupMessageHeaders>
    : GPlainRefTraits<SoupMessageHeaders, soup_message_headers_ref, soup_message_headers_unref> {};
template <>
struct GRefTraits<WebKitScriptMessageReply>
    : GPlainRefTraits<WebKitScriptMessageReply, webkit_script_message_reply_ref,
                      webkit_script_message_reply_unref> {};
template <>
struct GRefTraits<WebKitUserScript>
    : GPlainRefTraits<WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref> {};

}  // namespace brinn

namespace wenu_shell {

using brinn::GCharPtr;
using brinn::GErrorPtr;
using brinn::GMallocPtr;
using brinn::GObjectPtr;
using brinn::GStrvPtr;
using brinn::GUniquePtr;

}  // namespace wenu_shell
