// The -l action of the edit-history program: a listing of a module's edits with their
// identification lines, names and remarks.
//
// listEdits itself is declared with the other actions in convert/FscActions.h. Without edit
// arguments it lists from the latest edit down to the first; with one, that edit alone; with
// two, from the first to the second, counting up or down. The listing:
//     Module "m":
//     Edit 3:   <user>   <ctime text>
//     Named: v2
//     <remark lines>
//     <an empty line between two edits>
// With -q it gives each edit's number on a line of its own and its remarks.
#pragma once
