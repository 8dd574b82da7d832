// CompLabelCalls: what the rename target of component item references (CompRefChanger) asks
// of the label that holds a reference's name beside the label's ORB interface: to put a new
// name in place of the old one. The component label class implements it.
#pragma once

class Item;
class String;

class CompLabelCalls {
public:
    virtual ~CompLabelCalls() = default;
    // The part [begin, begin + length) of the label's text, without the white space around
    // it, becomes text without its leading and trailing white space (a negative begin counts
    // as 0, a negative length as the whole text); the label is stored, its reference at begin
    // is rebound to item with the new length and the references ending at or after begin
    // move by the change of length: 0, or -1 when a step raised an error.
    virtual int replaceText(int begin, int length, const String& text, const Item& item) = 0;
};
