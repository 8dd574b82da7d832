// What the stub seams answer for a question to a service that could not be asked, and the
// services' names in the message of a service that cannot be reached.
#pragma once

// A question that could not be asked, or whose stub left messages.
constexpr int kUnanswered = -1;
constexpr char kBrokerService[] = "broker";
constexpr char kNameService[] = "name server";
