#pragma once

#include <string>
#include <vector>

// The messages shown so far, in order. Tests clear it before acting.
std::vector<std::string>& shownMessages();
