import QtQuick
import QtTest
import VelRecorderUtilsUI
import "Clicks.js" as Clicks

// The rating window: choosing a face, the comment limit, when "Submit" is enabled, and the form
// that reaches a local HTTPS server.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: rateComponent
        UserRateWindow {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        id: test
        name: "UserRateWindow"
        when: windowShown

        property var window: null

        function init() {
            window = createTemporaryObject(rateComponent, root)
            window.init(true)
            window.showWindowCenter(null)
            window.requestActivate()
            Clicks.waitShown(test, window)
        }

        function submitButton() {
            return findChild(window.contentItem, "submitButton")
        }

        function test_submit_enabled_data() {
            return [
                {tag: "nothing", rate: 0, comment: "", enabled: false},
                {tag: "a rating alone", rate: 4, comment: "", enabled: true},
                {tag: "a comment alone", rate: 0, comment: "ok", enabled: true},
                {tag: "both", rate: 1, comment: "slow", enabled: true},
            ]
        }

        function test_submit_enabled(data) {
            if (data.rate > 0)
                Clicks.click(test, findChild(window.contentItem, "rateCell" + data.rate))
            compare(window.rate, data.rate)
            if (data.comment !== "") {
                Clicks.click(test, findChild(window.contentItem, "commentArea"))
                for (const letter of data.comment)
                    keyClick(letter)
            }
            compare(window.comment, data.comment)
            compare(submitButton().enabled, data.enabled)
        }

        function test_faces_show_the_choice() {
            Clicks.click(test, findChild(window.contentItem, "rateCell3"))
            Clicks.click(test, findChild(window.contentItem, "rateCell3"))
            compare(window.rate, 3)
            for (let step = 1; step <= 5; ++step) {
                const image = findChild(findChild(window.contentItem, "rateCell" + step), "rateImage")
                compare(image.source.toString(), "qrc:/VelRecorderUtilsUI/images/UserRate/"
                        + (step === 3 ? "3" : step + "-" + step) + ".png")
                tryCompare(image, "status", Image.Ready)
            }
        }

        function test_comment_cut_at_500() {
            const area = findChild(window.contentItem, "commentArea")
            Clicks.click(test, area)
            area.insert(0, "x".repeat(498))
            for (const letter of "abcd")
                keyClick(letter)
            compare(area.length, 500)
            compare(area.text, "x".repeat(498) + "ab")
            compare(area.cursorPosition, 500)
            area.insert(area.length, "pasted text")
            compare(area.text.length, 500)
            compare(area.cursorPosition, 500)
        }

        function test_form_reaches_the_server() {
            compare(testSupport.startHttps(), "")
            const query = "a=statistics&p_type=m_halvex_user_rate&pid=vrxwin"
            testSupport.setSetting("Rating/endpoint", testSupport.httpsUrl("/product/index.php/?" + query))
            const submitted = createTemporaryObject(spyComponent, root, {target: window, signalName: "submitted"})
            Clicks.click(test, findChild(window.contentItem, "rateCell5"))
            Clicks.click(test, findChild(window.contentItem, "commentArea"))
            const comment = "Très bien & fast = good"
            findChild(window.contentItem, "commentArea").insert(0, comment)
            findChild(window.contentItem, "mailField").insert(0, "a@b.c")
            Clicks.click(test, submitButton())
            compare(submitted.count, 1)
            verify(!window.visible)
            tryVerify(() => testSupport.httpsRequests().some(r => r.method === "POST"), 30000)
            const post = testSupport.httpsRequests().filter(r => r.method === "POST")[0]
            compare(post.path, "/product/index.php/")
            compare(post.query, query)
            compare(post.type, "application/x-www-form-urlencoded")
            const fields = post.body.split("&").map(pair => pair.split("=").map(
                part => decodeURIComponent(part.replace(/\+/g, " "))))
            compare(fields, [["uid", gNaroSettings.userId], ["number", "2.0.0"], ["rate", "5"],
                             ["feedback", comment + "(a@b.c)"], ["product", "halvex_orvane"]])

            // The next showing starts empty.
            window.init(true)
            compare([window.rate, window.comment, window.mail], [0, "", ""])
            verify(!submitButton().enabled)
        }

        function test_screenshots() {
            Clicks.click(test, findChild(window.contentItem, "rateCell4"))
            findChild(window.contentItem, "commentArea").insert(0, "Clear and quick to use.")
            for (let step = 1; step <= 5; ++step)
                tryCompare(findChild(findChild(window.contentItem, "rateCell" + step), "rateImage"), "status", Image.Ready)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                verify(testSupport.grab(window, "user-rate" + (theme === 1 ? "-light" : "-dark")))
            }
            NaroTheme.currentTheme = 1
        }
    }
}
