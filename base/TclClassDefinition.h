// TclClassDefinition: the script commands that define classes of the Tcl class binding.
//
//   Class name : supers body
//       A new class built on the super classes (a Tcl list, at least one). At most one super
//       may bring an implementation class other than that of "Object"; it gives the new
//       class its constructor (a copy), implementation class and delete function. Otherwise
//       the class is built on "Object" and copies the constructor of its first super. The
//       body is a list of declarations ('#' comments out the rest of a line):
//           constructor          the class has a script constructor
//           attribute name       an attribute with the accessor "obj name ?value?"
//           method name          a script method
//       A failing definition leaves no class behind.
//   method Class::name args body        the body of a declared script method
//   constructor Class args body         the body of the script constructor
//   selfPromoter Class args body        the class's self-promotion procedure
//
// The bodies are Tcl procedures named "Class::name", "Class::constructor" and
// "Class::selfPromoter", in the namespace ::Class (made when missing). A method body is
// called with the object's name, then the arguments; a constructor with the class name, an
// empty word and the arguments; a self-promoter with the object's name.
#pragma once

struct Tcl_Interp;

// The command procedure of "Class" (its client data is the metaclass).
int defineClassCommand(void* clientData, Tcl_Interp* interpreter, int count,
                       struct Tcl_Obj* const words[]);

// Creates "method", "constructor" and "selfPromoter" on interpreter.
void registerClassDefinitionCommands(Tcl_Interp* interpreter);
