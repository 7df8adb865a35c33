/*
 * Builds minimal Office Open XML packages in memory as zip archives through zipOf. Each has a
 * [Content_Types].xml declaring its parts, a root relationship to the main part, and the main part
 * itself. docx puts each paragraph into one w:p; xlsx puts each cell into its own row of one
 * sheet, whose values index the shared strings. Text is HTML-escaped and stored as UTF-8.
 */
#include "officefiles.h"

#include "zipfiles.h"

namespace officefiles {

namespace {

const QByteArray Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const QByteArray Rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray Types = "application/vnd.openxmlformats-officedocument.";

// overrides goes inside Types after the defaults for rels, xml and png, so callers add only
// Override elements for their own parts.
QByteArray contentTypes(const QByteArray &overrides)
{
    return Xml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        + overrides + "</Types>";
}

// The part holds one relationship, always with Id rId1, whose type is the given name under the
// relationships namespace.
QByteArray relationship(const QByteArray &type, const QByteArray &target)
{
    return Xml + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"" + Rels + "/" + type + "\" Target=\"" + target
        + "\"/></Relationships>";
}

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

}

QByteArray docx(const QStringList &paragraphs, const QByteArray &picture)
{
    QByteArray body;
    for (const QString &paragraph : paragraphs) {
        // Each paragraph is split into two runs at half its length, e.g. "abcde" as "ab" and
        // "cde", so its text is whole only once the runs are joined.
        const QString first = paragraph.left(paragraph.size() / 2);
        const QString second = paragraph.mid(paragraph.size() / 2);
        body += "<w:p><w:r><w:t>" + escaped(first) + "</w:t></w:r><w:r><w:t>" + escaped(second) + "</w:t></w:r></w:p>";
    }
    std::vector<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml", contentTypes("<Override PartName=\"/word/document.xml\" ContentType=\"" + Types
                                             + "wordprocessingml.document.main+xml\"/>")},
        {"_rels/.rels", relationship("officeDocument", "word/document.xml")},
        {"word/document.xml", Xml + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                    "<w:body>" + body + "</w:body></w:document>"},
    };
    // An empty picture adds no part. A non-empty one goes under word/media, typed by the png
    // default, with no relationship pointing to it.
    if (!picture.isEmpty())
        parts.push_back({"word/media/image1.png", picture});
    return zipOf(parts);
}

QByteArray xlsx(const QStringList &cells)
{
    QByteArray strings;
    QByteArray rows;
    for (int i = 0; i < cells.size(); ++i) {
        strings += "<si><t>" + escaped(cells[i]) + "</t></si>";
        // The row number is i + 1 because sheet rows count from 1, while the value i is the
        // 0-based index into sharedStrings: the first cell is row 1, A1, value 0.
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>").arg(i + 1).arg(i).toUtf8();
    }
    // workbook.xml reaches the sheet through rId1 and the shared strings through rId2 in
    // workbook.xml.rels.
    return zipOf({
        {"[Content_Types].xml",
         contentTypes("<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + Types + "spreadsheetml.sheet.main+xml\"/>"
                      "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + Types
                      + "spreadsheetml.worksheet+xml\"/>"
                        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + Types
                      + "spreadsheetml.sharedStrings+xml\"/>")},
        {"_rels/.rels", relationship("officeDocument", "xl/workbook.xml")},
        {"xl/workbook.xml", Xml + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                  "xmlns:r=\"" + Rels
                                + "\"><sheets><sheet name=\"表一\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         Xml + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + Rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"" + Rels + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
               "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         Xml + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows
             + "</sheetData></worksheet>"},
        {"xl/sharedStrings.xml",
         Xml + "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + strings + "</sst>"},
    });
}

}
