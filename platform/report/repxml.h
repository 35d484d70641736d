// The documents of templates and prepared reports.
//
// A UTF-8 XML document, written with QXmlStreamWriter and read with
// QXmlStreamReader; the same bytes go into the database and into a file.
// One of ours whose bytes are not UTF-8 (and that declares no other
// encoding) is refused as damaged text, naming the line of the first such
// byte.
// Units are 1/96 inch, colours "#rrggbb" or "none", fonts in points.
//
//   <tamsel-report version="1" title=".." copies="1">
//     <variables>
//       <variable name=" Category"/>              (a category line)
//       <variable name="N" type="text" literal="false">value</variable>
//     </variables>
//     <images><image id="1">base64 of a PNG or JPEG</image></images>
//     <dialog>
//       <object class="ClassName" name=".." left top width height flags
//               restrictions version="2.0">
//         <memo>lines</memo><record>base64 of the class's record</record>
//       </object>
//     </dialog>
//     <page name paper paper-width paper-height orientation left-margin
//           top-margin right-margin bottom-margin>
//       <band name type top height dataset condition repeat-header
//             keep-with-data>
//         <memo name left top width height visible fill halign valign wrap
//               stretch>
//           <font family size bold italic underline strikeout color/>
//           <frame sides="left top right bottom" color width/>
//           <text>..</text>
//         </memo>
//         <line .../> <rect .../> <picture image="1" stretch keep-aspect center/>
//         <checkbox expression=".." checked check-color/>
//       </band>
//     </page>
//   </tamsel-report>
//
// A prepared report is <tamsel-prepared-report version="1" title copies>
// with <images> and <page width height orientation ...margins> elements
// holding the same object elements, placed on the page.
//
// Versions. 1: the vocabulary above without the marks of version 2.
// 2: a memo's stretch="true", a header band's repeat-header="true" and
// keep-with-data="false". A document is written with the lowest version
// that holds what it uses, so that a template or prepared report without
// these marks stays readable by programs that read version 1 only, while
// such a program refuses one that has them instead of dropping the marks
// (and the text a stretched memo would have shown).
//
// Readers accept exactly this vocabulary: another root, a newer version, an
// unknown element, a document type declaration, a number that is not one
// or lies outside the engine's range, bad base64 or a broken XML structure
// end the read with ERepFormatError naming the problem and its line.
#pragma once

namespace tamsel::report {

// The highest version written and read; readers refuse higher ones.
inline constexpr int kRepFormatVersion = 2;
// The version whose marks a document needs at least (see above).
inline constexpr int kRepFormatFirstVersion = 1;

} // namespace tamsel::report
