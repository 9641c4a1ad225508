/*
 * Shares the rule that turns a status text into a ConvertFailure.
 */
#pragma once

#include <string>

#include "app/convert.h"

namespace lodrin {
ConvertFailure ClassifyStatus(const std::string& status);
}  // namespace lodrin
