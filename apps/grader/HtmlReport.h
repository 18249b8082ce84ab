#pragma once

#include <string>

#include "apps/grader/Report.h"

namespace ORVEX::grader {

// The results of a batch as one HTML page that works opened straight from the disk (no
// server, nothing fetched): the class table, sortable by each column, and for the row chosen
// the run's picture, its log and its record played in the page's replay viewer, with the goal
// areas of its exercise. The viewer's script, the records (base64) and the logs are inside the
// page; the pictures, and the links to the files, are paths relative to `linksFrom`, the
// folder the page is written to. A record, log or exercise that cannot be read leaves that
// part of its row out.
std::string formatHtml(const BatchReport& report, const std::string& linksFrom);

}  // namespace ORVEX::grader
