// The largest port number an address may carry.
#pragma once

constexpr unsigned short kHighestPort = 65535;
