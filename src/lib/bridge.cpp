#include "lib/bridge.hpp"

#include <limits>
#include <random>
#include <vector>

#include "lib/application.hpp"
#include "lib/command_arguments.hpp"
#include "lib/dispatcher.hpp"
#include "lib/external_urls.hpp"
#include "lib/product.hpp"

namespace tormelbrook {

std::string own_origin_prefix() { return std::string(DESKTOP_SCHEME) + "://" + std::string(DESKTOP_HOST) + "/"; }

bool is_own_page(std::string_view url) { return url.starts_with(own_origin_prefix()); }

std::string Bridge::new_secret() {
  std::random_device random;
  std::string secret;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) secret += HEX[random() % 16];
  return secret;
}

Bridge::Bridge(std::string token, std::string marker_secret, PendingStringLimits limits)
    : token_(std::move(token)), marker_(std::move(marker_secret)), pending_(limits) {}

// The shell answers with an envelope so that a failure rejects with a plain string, never an Error object. Raw bytes are
// not carried: no command reads them, and the shell only needs to know that they came.
//
// Everything the bridge calls later is taken when it is injected, before any page script runs: a
// page that replaces a built-in afterwards (Function.prototype.call, Promise.prototype.then, an
// array index setter) never runs inside it, and never sees the token or the placeholder secret.
// Long strings of the long commands travel beside the arguments in pieces (bridge_strings.hpp); a
// short command with more than its bound of arguments is refused here, before anything crosses,
// and a command that reads no arguments is sent none.
std::string Bridge::script() const {
  // Each command that reads arguments, and whether it is a long one (its strings may travel aside).
  std::string readers;
  for (std::string_view name : {"open_external_url", "set_unsaved_changes", "save_pdfs_to_folder"}) {
    if (reads_page_arguments(name)) readers += std::string(name) + ": " + (argument_bytes_limit(name) ? "'short'" : "'long'") + ", ";
  }
  return R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.)JS" + std::string(BRIDGE_MESSAGE_HANDLER) + R"JS(;
  const apply = Reflect.apply;
  const define = Reflect.defineProperty;
  const post = handler.postMessage;
  const then = Promise.prototype.then;
  const SafePromise = Promise;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const byteLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
  const isWellFormed = String.prototype.isWellFormed;
  const slice = String.prototype.slice;
  const charCodeAt = String.prototype.charCodeAt;
  const text = String;
  const token = ')JS" + token_ + R"JS(';
  const marker = ')JS" + marker_ + R"JS(:';
  const readers = { __proto__: null, )JS" + readers + R"JS(};
  const shortLimit = )JS" + std::to_string(SHORT_COMMAND_ARGUMENTS_MAX) + R"JS(;
  const asideLength = )JS" + std::to_string(ASIDE_STRING_LENGTH) + R"JS(;
  const pieceLength = )JS" + std::to_string(ASIDE_PIECE_LENGTH) + R"JS(;
  const piecesInFlight = )JS" + std::to_string(ASIDE_PIECES_IN_FLIGHT) + R"JS(;
  const tooLong = Object.freeze({});
  let calls = Math.floor(Math.random() * 1e9);
  const send = (message) => apply(post, handler, [message]);
  const reason = (error) => text(error && error.message ? error.message : error);
  const isBuffer = (value) => {
    try {
      apply(byteLength, value, []);
      return true;
    } catch {
      return false;
    }
  };
  function invoke(command, args) {
    return new SafePromise((resolve, reject) => {
      const call = ++calls;
      const name = text(command);
      const reads = readers[name];
      const long = reads === 'long';
      const aside = [];
      let message;
      try {
        if (reads === undefined) {
          // The command ignores its arguments: none cross.
          message = { token, call, command: name, args: '{}', aside: 0 };
        } else if (isBuffer(args) || isView(args)) {
          message = { token, call, command: name, rawBytes: true };
        } else {
          const json = stringify(args === undefined ? {} : args, (key, value) => {
            if (typeof value !== 'string') return value;
            if (!long) {
              if (value.length > shortLimit) throw tooLong;
              return value;
            }
            if (value.length < asideLength || !apply(isWellFormed, value, [])) return value;
            const index = aside.length;
            define(aside, index, { value, writable: true, enumerable: true, configurable: true });
            return marker + index;
          });
          if (!long && json !== undefined && json.length > shortLimit) throw tooLong;
          message = { token, call, command: name, args: json === undefined ? 'null' : json, aside: aside.length };
        }
      } catch (error) {
        reject(error === tooLong
          ? 'invalid args for command `' + name + '`: )JS" + std::string(OVERSIZED_ARGUMENTS_CAUSE) + R"JS('
          : reason(error));
        return;
      }
      const sendCall = () =>
        apply(then, send(message), [
          (envelope) => (envelope.ok ? resolve(parse(envelope.value)) : reject(text(envelope.error))),
          (error) => reject(reason(error)),
        ]);
      // The pieces go a few at a time, the next once the shell has taken one: the window's
      // thread takes each as it comes and stays free for everything else in between. The call
      // follows its last piece, so it never arrives before them.
      let index = 0;
      let at = 0;
      let inFlight = 0;
      const pump = () => {
        while (inFlight < piecesInFlight && index < aside.length) {
          const value = aside[index];
          let end = at + pieceLength;
          // A piece never ends between the two halves of a surrogate pair.
          if (end >= value.length) end = value.length;
          else if ((apply(charCodeAt, value, [end - 1]) & 0xFC00) === 0xD800) end -= 1;
          const last = end === value.length;
          inFlight += 1;
          apply(then, send({ token, call, aside: apply(slice, value, [at, end]), last }), [taken, taken]);
          if (last) {
            index += 1;
            at = 0;
          } else {
            at = end;
          }
          if (index === aside.length) sendCall();
        }
      };
      const taken = () => {
        inFlight -= 1;
        pump();
      };
      if (aside.length === 0) sendCall();
      else pump();
    });
  }
  Object.defineProperty(window, 'tormelbrookShell', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();)JS";
}

std::optional<Invocation> Bridge::receive(const BridgeMessage& message, std::string_view page_url,
                                          const std::shared_ptr<Responder>& responder) {
  // A message without the token came from a frame we did not inject into (another origin, a
  // subframe).
  if (!message.is_object() || !is_own_page(page_url) || message.string("token") != token_) {
    responder->settle(CommandOutcome::rejected("the caller may not reach the shell"));
    return std::nullopt;
  }
  const double call = message.number("call").value_or(-1);
  // A piece of a long string, read as it arrives (while the next is still on its way) and held
  // until the call's own message claims it.
  if (std::optional<std::string> piece = message.string("aside")) {
    pending_.add_piece(call, std::move(*piece), message.flag("last"), PendingStrings::Clock::now());
    responder->settle(CommandOutcome::null());
    return std::nullopt;
  }
  Invocation invocation;
  invocation.command = message.string("command").value_or("");
  // A string that went astray would leave a placeholder that reads as a short text: refuse the
  // call rather than let it read so.
  const double aside_count = message.number("aside").value_or(0);
  const std::size_t count = !(aside_count > 0) ? 0
                            : aside_count <= 1e9 ? static_cast<std::size_t>(aside_count)
                                                 : std::numeric_limits<std::size_t>::max();
  std::optional<std::vector<std::string>> strings = pending_.claim(call, count);
  if (!strings) {
    responder->settle(CommandOutcome::rejected("invalid args: the arguments of command " + invocation.command +
                                               " arrived incomplete"));
    return std::nullopt;
  }
  std::size_t length = message.length("args");
  for (const std::string& string : *strings) length += string.size();
  // Arguments that the command would refuse for their size are not even converted here.
  const std::optional<std::size_t> limit = argument_bytes_limit(invocation.command);
  if (limit && length > *limit) {
    invocation.arguments = CommandArguments::oversized(length);
  } else if (std::optional<std::string> args = message.string("args")) {
    invocation.arguments = CommandArguments::json(std::move(*args), std::move(*strings), marker_ + ":");
  } else {
    invocation.arguments = CommandArguments::raw_bytes();
  }
  invocation.responder = responder;
  return invocation;
}

void Bridge::handle(const BridgeMessage& message, std::string_view page_url, std::shared_ptr<WebViewWindow> window,
                    const std::shared_ptr<Responder>& responder, Application& app) {
  std::optional<Invocation> invocation = receive(message, page_url, responder);
  if (!invocation) return;
  invocation->calling_window = std::move(window);
  std::string name = invocation->command;
  if (!dispatch_command(std::move(*invocation), app)) {
    responder->settle(CommandOutcome::rejected(command_not_found_text(name)));
  }
}

bool may_show_in_window(std::string_view url) { return is_own_page(url); }

NavigationVerdict decide_navigation(std::string_view url, bool in_window, bool user_gesture) {
  // Blob addresses of our origin carry downloads.
  const bool own = is_own_page(url) || (url.starts_with("blob:") && is_own_page(url.substr(5))) ||
                   url == "about:blank" || url == "about:srcdoc";
  if (in_window && own) return NavigationVerdict::load;
  // A link to the maker that the page did not hand over itself still opens outside.
  if (is_allowed_external_url(url) && user_gesture) return NavigationVerdict::open_outside;
  if (in_window && (url.starts_with("blob:") || url.starts_with("data:"))) return NavigationVerdict::refuse_and_report;
  return NavigationVerdict::refuse;
}

}  // namespace tormelbrook
