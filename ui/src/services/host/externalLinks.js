// An address meant for the outside opens as a new window: inside the program the host answers
// that request by handing http, https and mailto addresses to the user's default browser or mail
// program (and refuses any other); in a plain browser it is a new tab.
export async function openExternal(url) {
  window.open(url, '_blank', 'noopener')
}
