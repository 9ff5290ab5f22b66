/*
 * Builds the fixed texts of the scripted HTML export from LF raw strings, converting them to CR LF
 * each time one is asked for. The page head's script defines makeDatabase(), which fills `outline`
 * from the %TREE_LINE% text and then calls setStates() and setImages() from the tree script loaded
 * by the second script tag. The outline script calls makeDatabase() and draws the shown items. The
 * tree script joins three parts: kTreeJsA keeps the open/closed string in the window name,
 * kTreeJsB1 or kTreeJsB2 supplies item(), setStates(), setImages() and toggle(), and kTreeJsC
 * supplies setStorage(). Placeholders other than %TREE_SCRIPT% are left in the returned texts.
 */
#include "exchange/modExportHTMLScripts.h"

#include <QStringList>

// The script and frame-set texts of the scripted HTML outputs. They are kept here with LF line
// ends and tab characters exactly as the pages get them; CRLF() turns them into the files' line ends.
// setImages() checks the array bounds before it looks at the next item (an outline that ends
// with a shown folder) and before it sets the last item's picture (an empty outline): without
// those checks the script stops with an error and the page shows no outline at all.

namespace {
// Reads the text as UTF-8 and replaces every LF with CR LF; the raw strings hold no CR, so no line
// end is doubled. For example "a\nb\n" becomes "a\r\nb\r\n", which is why tree.js, whose last part
// ends with a line break, keeps one.
QString CRLF(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// clang-format off
const char* const kHeaderScript = R"lkh(	<script language="JavaScript1.1">
	<!--
		function makeDatabase() {
			outline = new Array
			%TREE_LINE%
			setStates()
			setImages()
		}
	//-->
	</script>
	<script language="JavaScript1.1" src="%TREE_SCRIPT%"></script>)lkh";
// clang-format on

// clang-format off
const char* const kTreeScriptSingleBody = R"lkh(	<!--
	makeDatabase()
	document.write('<PRE><H5>')
	for (var i = 0; i < outline.length; ++i) {
		if (outline[i].state) {
			for (var j = 0; j < outline[i].depth * 4; ++j) {
				document.write('&nbsp;')
			}
			document.write(outline[i].pic, '&nbsp;', outline[i].text, '<BR>')
		} else {
			var previous = i
			for (var k = i + 1; k < outline.length && outline[k].depth >= outline[previous].depth; ++k) {
				++i
			}
		}
	}
	document.write('</H5></PRE>')
	// --></script>)lkh";
// clang-format on

// clang-format off
const char* const kTreeScriptMultiBody = R"lkh(	<!--
	makeDatabase()
	document.write('<PRE><H5>')
	for (var i = 0; i < outline.length; ++i) {
		if (outline[i].state) {
			for (var j = 0; j < outline[i].depth * 4; ++j) {
				document.write('&nbsp;')
			}
			document.write(outline[i].pic, '&nbsp;')
			if(outline[i].id==0)
				document.write(outline[i].text, '<BR>')
			else
				document.write('<A HREF="%DOKUNAME%_fol_' + outline[i].id + '.%EXTENSION%" target="Content">' + outline[i].text + '</A>', '<BR>')
		} else {
			var previous = i
			for (var k = i + 1; k < outline.length && outline[k].depth >= outline[previous].depth; ++k) {
				++i
			}
		}
	}
	document.write('</H5></PRE>')
	// --></script>)lkh";
// clang-format on

// clang-format off
const char* const kTreeJsA = R"lkh(var caution = false;

spzzchn = "*+-./_@";


	function ersetze(text,find,repl){
		var found = text.indexOf(find);
		var retVal= "";
		var start = 0;
		while(found != -1)
		{
			retVal += text.substring(start,found) + repl;
			start = found + find.length;
			found = text.indexOf(find,start);
		}
		retVal += text.substring(start,text.length);
		return retVal;
	}


	// Pages opened from disk count as foreign to each other: the frame set's name may then be
	// neither read nor written, and the frame keeps the state in its own name, marked as ours.
	var ownState = "lkhstate_";

	function WertSpeichern(eingabe)
	{
		var a = escape(eingabe);
		for (var i = 0; i < spzzchn.length; i++)
			a = ersetze(a,spzzchn.charAt(i),"%X" + i);
		a = ersetze(a,"%","_");
		try {
			window.top.name=a;
		} catch (e) {
			window.name = ownState + a;
		}
	}


	function WertAusgeben()
	{
		var b = "";
		try {
			b = "" + window.top.name;
		} catch (e) {
			var own = "" + window.name;
			b = own.indexOf(ownState) == 0 ? own.substring(ownState.length) : "";
		}
		b = ersetze(b,"_","%");
		for(var i = 0; i < spzzchn.length; i++)
			b = ersetze(b,"%X" + i,spzzchn.charAt(i));
		b = unescape(b);
		if (b == "empty")
		{
			b = "";
		}
		return b;
	}

)lkh";
// clang-format on

// clang-format off
const char* const kTreeJsB1 = R"lkh(function item(parent, text, depth) {
	this.parent = parent
	this.text = text
	this.depth = depth
}

function setStates() {
	var storedValue = WertAusgeben()

	if (!storedValue) {
		for (var i = 0; i < outline.length; ++i) {
			if (outline[i].depth == 0)
				outline[i].state = true
			else
				outline[i].state = false
		}
	} else {
		for (var i = 0; i < outline.length; ++i) {
			if (storedValue.charAt(i) == '1')
				outline[i].state = true
			else
				outline[i].state = false
		}
	}
}

function setImages() {
	for (var i = 0; i < outline.length; ++i) {
		if (outline[i].state)
			if (outline[i].parent)
				if (i + 1 < outline.length && outline[i + 1].state)
					outline[i].pic = '<A HREF="javascript:toggle(' + i + ')">%ICO_EXPLODED%</A>'
				else
					outline[i].pic = '<A HREF="javascript:toggle(' + i + ')">%ICO_COLLAPSED%</A>'
			else
				outline[i].pic = '%ICO_CHILD%'
	}
}

function toggle(num) {
	for (var i = num + 1; i < outline.length && outline[i].depth >= outline[num].depth + 1; ++i) {
		if (outline[i].depth == outline[num].depth + 1)
			outline[i].state = !outline[i].state
	}

	setStorage()

		location.reload()
}

)lkh";
// clang-format on

// clang-format off
const char* const kTreeJsB2 = R"lkh(function item(parent, text, depth, id) {
	this.parent = parent
	this.text = text
	this.depth = depth

	this.id = id
}

function setStates() {
	var storedValue = WertAusgeben()

	if (!storedValue) {
		for (var i = 0; i < outline.length; ++i) {
			if (outline[i].depth == 0)
				outline[i].state = true
			else
				outline[i].state = false
		}
	} else {
		for (var i = 0; i < outline.length; ++i) {
			if (storedValue.charAt(i) == '1')
				outline[i].state = true
			else
				outline[i].state = false
		}
	}
}

function setImages() {
	for (var i = 0; i < outline.length-1; ++i) {
		if (outline[i].state)
			if (outline[i].parent)
				if (outline[i + 1].state)
					outline[i].pic = '<A HREF="javascript:toggle(' + i + ')">%ICO_EXPLODED%</A>'
				else
					outline[i].pic = '<A HREF="javascript:toggle(' + i + ')">%ICO_COLLAPSED%</A>'
	}
	if (outline.length > 0)
		outline[i].pic = '<A HREF="javascript:toggle(' + i + ')">%ICO_EXPLODED%</A>'
}

function toggle(num) {
	for (var i = num + 1; i < outline.length && outline[i].depth >= outline[num].depth + 1; ++i) {
		if (outline[i].depth == outline[num].depth + 1)
			outline[i].state = !outline[i].state
	}

	setStorage()

	if((num+1) < outline.length && outline[num+1].depth >= outline[num].depth + 1)
		location.reload()
}

)lkh";
// clang-format on

// clang-format off
const char* const kTreeJsC = R"lkh(function setStorage() {
	var text = ""

	for (var i = 0; i < outline.length; ++i) {
		text += (outline[i].state) ? "1" : "0"
	}

	WertSpeichern(text)
}
)lkh";
// clang-format on

QString frameset(const QStringList& middle, const char* sorry) {
    // The outer frame set gives its first row a height of 0 and fills it with an empty frame named
    // "empty"; the page's real frames come after it in the remaining row.
    QStringList l{
        QStringLiteral("<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">"),
        QStringLiteral("<html>"),
        QStringLiteral("\t<head>"),
        QStringLiteral("\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"),
        QStringLiteral("\t\t<meta name=\"Generator\" content=\"Linkhort\">"),
        QStringLiteral("\t\t<meta name=\"Author\" content=\"Linkhort\">"),
        QString(),
        QStringLiteral("\t\t<title>Linkliste</title>"),
        QStringLiteral("\t</head>"),
        QString(),
        QStringLiteral("\t<frameset ROWS=\"0,*\" BORDER=0>"),
        QStringLiteral("\t\t<frame SRC=\"\" NAME=\"empty\" SCROLLING=NO>"),
    };
    // The caller's frame lines go inside the outer frame set, after the hidden frame; a nested
    // frame set brings its own closing tag.
    l += middle;
    // The body holds the sorry text, read as Latin-1, for browsers that show no frames.
    l += QStringList{
        QStringLiteral("\t</frameset>"), QString(),
        QStringLiteral("\t<body>"),      QStringLiteral("\t\t") + QString::fromLatin1(sorry),
        QStringLiteral("\t</body>"),     QStringLiteral("</html>"),
    };
    // Join puts CR LF only between lines, so "</html>" ends without a line break; each empty
    // QString in the list becomes a blank line.
    return l.join(QStringLiteral("\r\n"));
}
} // namespace

// Only the script's address is filled in here; %TREE_LINE% stays for the item lines.
QString HeaderScript(const QString& strScript) {
    return CRLF(kHeaderScript).replace(QLatin1String("%TREE_SCRIPT%"), strScript);
}

// The body begins inside the script and ends with its closing tag, so the opening tag is put in
// front with its own CR LF.
QString TreeScriptSingle() {
    return QStringLiteral("<script LANGUAGE=\"JavaScript\">\r\n") + CRLF(kTreeScriptSingleBody);
}

// Unlike the single version, an item with a nonzero id is drawn as a link to
// "%DOKUNAME%_fol_<id>.%EXTENSION%" in the frame named Content; id 0 stays plain text.
QString TreeScriptMulti() {
    return QStringLiteral("<script LANGUAGE=\"JavaScript\">\r\n") + CRLF(kTreeScriptMultiBody);
}

// With this part, setImages() gives every shown leaf %ICO_CHILD% and every shown parent the
// exploded or collapsed icon by whether the next item is shown, and toggle() always reloads the
// page. With no stored string only depth-0 items are shown; otherwise character i being '1' shows
// item i.
QString TreeJsSingle() {
    return CRLF(kTreeJsA) + CRLF(kTreeJsB1) + CRLF(kTreeJsC);
}

// With this part, leaves get no picture, the last item always gets the exploded icon, and toggle()
// reloads only when the next item lies one level deeper. The stored string is escaped, then each
// of "*+-./_@" becomes %X0 to %X6 and every "%" becomes "_", before it goes into the frame set's
// name or, when that throws, into the frame's own name after "lkhstate_".
QString TreeJsMulti() {
    return CRLF(kTreeJsA) + CRLF(kTreeJsB2) + CRLF(kTreeJsC);
}

// %1% stands for the content page; the frame is named Content, one frame under the hidden row.
QString FramesetSingle() {
    return frameset({QStringLiteral("\t\t<frame SRC=\"%1%\" NAME=\"Content\" SCROLLING=AUTO>")},
                    "Sorry, this site uses a frame.");
}

// Two columns of half the width each: Navi gets the outline page (%1%) and Content starts with
// %BLANKFRAME%, which the multi outline's links then replace.
QString FramesetMulti() {
    return frameset({QStringLiteral("\t\t<frameset COLS=\"50%,*\" BORDER=0>"),
                     QStringLiteral("\t\t\t<frame SRC=\"%1%\" NAME=\"Navi\" SCROLLING=AUTO>"),
                     QStringLiteral("\t\t\t<frame SRC=\"%BLANKFRAME%\" NAME=\"Content\" SCROLLING=AUTO>"),
                     QStringLiteral("\t\t</frameset>")},
                    "Sorry, this site uses frames.");
}
