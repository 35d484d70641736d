// The documents of templates and prepared reports.
//
// A UTF-8 XML document, written with QXmlStreamWriter and read with
// QXmlStreamReader; the same bytes go into the database and into a file.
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
//       <band name type top height dataset condition>
//         <memo name left top width height visible fill halign valign wrap>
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
// Readers accept exactly this vocabulary: another root, a newer version, an
// unknown element, a document type declaration, a number that is not one
// or lies outside the engine's range, bad base64 or a broken XML structure
// end the read with ERepFormatError naming the problem and its line.
#pragma once

namespace tamsel::report {

// The version written; readers refuse higher ones.
inline constexpr int kRepFormatVersion = 1;

} // namespace tamsel::report
