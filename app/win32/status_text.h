// The texts of a failed conversion as the Windows window shows them, in its status bar and its
// message boxes: the reason first, then what failed with the file's name. A whole path would
// fill the status bar before the reason is reached, so the folder of the converted file is left
// out of the text.
#pragma once

#include <string>

namespace lodrin {

// status: a conversion's status text; input: the file converted. "Cannot write the output file
// C:\data\roads.gcp: Access is denied." becomes "Access is denied. - Cannot write the output
// file roads.gcp". A text without a reason after a name of the converted set keeps its order,
// without the folder.
std::string ReasonFirst(const std::string& status, const std::string& input);

}  // namespace lodrin
