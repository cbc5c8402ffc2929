#pragma once
// The window's feature units, made in one place: a feature that arrives adds its unit here.

#include "window/FeatureUnit.h"

#include <memory>
#include <vector>

namespace quillmar::gui {

std::vector<std::unique_ptr<FeatureUnit>> MakeFeatureUnits(const WindowParts& parts);

} // namespace quillmar::gui
