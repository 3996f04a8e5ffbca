// SPDX-License-Identifier: Apache-2.0
// An icon made when something first needs its pixels, sizes or name, not when
// it is handed to a widget: a toolbar or menu bar asks for its icons as it is
// made, long before the window is first drawn.
#pragma once

#include <QIcon>
#include <functional>
#include <optional>

// The icon that make returns, made on first use (once, on the thread that
// uses it first). Copies made before that share nothing and each make it
// once. A widget being laid out asks whether its icon is null: when the
// caller knows, null answers that without making the icon.
QIcon DeferredIcon(std::function<QIcon()> make, std::optional<bool> null = std::nullopt);
