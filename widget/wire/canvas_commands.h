#pragma once
// The wire form of canvas commands, the block of message 71: a block of
// kind 3, version 1, the command count, then each command's kind, two
// 32-bit presence masks and only the fields that differ from their
// defaults (compared by bit pattern). A clip list or a pixel block shared
// by several commands is written once per block, where a command first
// refers to it, and by its index (from 1, one numbering each) after that;
// identity, not content, makes two references one.
#include <cstdint>
#include <span>
#include <string>

#include "widget/canvas/canvas_state.h"
#include "widget/remote/remote.h"

namespace wire {

inline constexpr uint8_t kCanvasBlockKind = 3;
inline constexpr uint8_t kCanvasBlockVersion = 1;
// Message 71's bytes before its block: kind, version, a, b, c and the
// block's length.
inline constexpr uint32_t kCanvasMessageHead = 18;

// Appends one canvas-command block. False when a count or length is past
// its cap, or when the block would not fit message 71 (it then stops
// before it is whole); the bytes appended so far stay and the caller cuts
// them.
bool encode_canvas_commands(std::string& out, const remote::RemoteCaps& caps,
                            std::span<const canvas::CanvasDrawRecord> commands);

// Builds message 71 for the canvas (a, b, c) and sends it; a block past
// the caps fails the channel with "a message past the caps" and sends
// nothing. A failed channel sends nothing.
void send_canvas_commands(remote::RemoteChannel& channel, uint32_t a, uint32_t b, uint32_t c,
                          std::span<const canvas::CanvasDrawRecord> commands);

}  // namespace wire
